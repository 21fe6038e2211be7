// --export[=FORMAT] NAME [--with-deleted]: the records as rows on standard output.
#include <string>
#include <vector>

#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

CommandOutcome runExport(const CommandRun& r) {
  Database db;
  if (auto refused = loadForCommand(r, db, true)) return *refused;
  openDataFile(db, r.name, true);
  const MappedFile data(db.dataFile);
  const std::vector<int> unreadable =
      exportRecords(db, data.bytes(), r.cp, ExportOptions{r.line.exportFormat, r.line.withDeleted}, r.out);
  CommandOutcome outcome;
  for (const int p : unreadable)
    outcome.messages.push_back(
        {db.indexFile.path, "entry " + std::to_string(p) + " names no record that can be read; left out"});
  return outcome;
}

void takeFormat(CommandLine& line, const std::string& value) {
  const std::optional<RowFormat> format = rowFormatNamed(value);
  if (!format) throw UsageError{"unknown export format '" + value + "' (" + rowFormatNames() + ")"};
  line.exportFormat = *format;
}

constexpr const char* kOptions[] = {"with-deleted"};

}  // namespace

extern const DataCommand kExportCommand{
    "export",
    "      --export[=csv|tsv|json|jsonl] NAME [--with-deleted]\n"
    "                       write every live record in index order, a header row\n"
    "                       first (UTF-8, CSV by default; --with-deleted adds the\n"
    "                       deleted ones and a column \"deleted\")\n",
    kOptions,
    onlyTheName,
    takeFormat,
    runExport,
};

}  // namespace tablorix
