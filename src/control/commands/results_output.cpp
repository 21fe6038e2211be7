#include "control/commands/results_output.h"

#include "control/common_options.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/output_file.h"

namespace tablorix {

namespace {

constexpr const char* kStandardOutput = "-";

// Whether FILE is one of the database's files, under whatever name: replacing it would lose them.
bool isADatabaseFile(const std::string& path, const CommandRun& r, const Database& db) {
  const std::optional<FileIdentity> file = identityAt(path, site::OutputWrite, r.calls);
  if (!file) return false;
  const DatabaseFileNames names = databaseFileNames(r.name, r.calls);
  for (const std::string& own : {names.header, names.index, names.data})
    if (identityAt(own, site::OutputWrite, r.calls) == file) return true;
  return *file == db.indexFile.identity || *file == db.dataFile.identity;
}

}  // namespace

CommandOutcome writeResults(const CommandRun& r, const Database& db,
                            const std::function<CommandOutcome(TextOutput&)>& write) {
  const std::optional<std::string> path = r.line.value(kOutputOption);
  if (!path || *path == kStandardOutput) return write(r.out);
  if (isADatabaseFile(*path, r, db))
    return refusal(*path, "is a file of the database " + r.name + ": -o names a file the results are to replace");
  OutputFile out(*path, r.calls);
  CommandOutcome outcome = write(out);
  if (outcome.status == command_status::Success) out.putInPlace();
  return outcome;
}

}  // namespace tablorix
