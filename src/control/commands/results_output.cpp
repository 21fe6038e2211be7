#include "control/commands/results_output.h"

#include "common/text.h"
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

// The directory a path's last part stands in.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether FILE is a name the program keeps beside the database's files, in their directory: a
// file's name in any case followed by more (.INX.JOURNAL, .INX.ROOM, .DTA.NEW, .INX.~1~, a simple
// backup's suffix). Results written there would be taken for the program's own by its next open,
// or would replace a backup.
bool isANameBesideTheDatabase(const std::string& path, const CommandRun& r) {
  const std::string name = lastPathPart(path);
  const DatabaseFileNames names = databaseFileNames(r.name, r.calls);
  for (const std::string& own : {names.header, names.index, names.data}) {
    const std::string ownName = lastPathPart(own);
    if (name.size() <= ownName.size() || !equalIgnoringCase(name.substr(0, ownName.size()), ownName)) continue;
    const std::optional<FileIdentity> directory = identityAt(directoryOf(path), site::OutputWrite, r.calls);
    if (directory && directory == identityAt(directoryOf(own), site::OutputWrite, r.calls)) return true;
  }
  return false;
}

}  // namespace

CommandOutcome writeResults(const CommandRun& r, const Database& db,
                            const std::function<CommandOutcome(TextOutput&)>& write) {
  const std::optional<std::string> path = r.line.value(kOutputOption);
  if (!path || *path == kStandardOutput) return write(r.out);
  if (isADatabaseFile(*path, r, db))
    return refusal(*path, "is a file of the database " + r.name + ": -o names a file the results are to replace");
  if (isANameBesideTheDatabase(*path, r))
    return refusal(*path, "is a name the database " + r.name +
                              " keeps its own files under: -o names a file the results are to replace");
  OutputFile out(*path, r.calls);
  CommandOutcome outcome = write(out);
  if (outcome.status == command_status::Success) out.putInPlace();
  return outcome;
}

}  // namespace tablorix
