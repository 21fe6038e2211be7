// --export[=FORMAT] NAME [--with-deleted] [--delimiter=C]: the records as rows on standard
// output.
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
  const ExportOptions options{r.line.exportFormat, r.line.withDeleted, r.line.delimiter != 0 ? r.line.delimiter : ','};
  const ExportResult result = exportRecords(db, data.bytes(), r.cp, options, r.out);
  CommandOutcome outcome;
  for (const int p : result.unreadable)
    outcome.messages.push_back(
        {db.indexFile.path, "entry " + std::to_string(p) + " names no record that can be read; left out"});
  outcome.summary = {r.name, std::to_string(result.rows) + " records exported" +
                                 (r.line.withDeleted ? ", " + std::to_string(result.deleted) + " of them deleted" : "")};
  return outcome;
}

void checkExportLine(const CommandLine& line) {
  if (line.delimiter != 0 && line.exportFormat != RowFormat::Csv)
    throw UsageError{"--delimiter goes only with CSV (--export or --export=csv)"};
}

void takeFormat(CommandLine& line, const std::string& value) {
  const std::optional<RowFormat> format = rowFormatNamed(value);
  if (!format) throw UsageError{"unknown export format '" + value + "' (" + rowFormatNames() + ")"};
  line.exportFormat = *format;
}

constexpr const char* kOptions[] = {"with-deleted", "delimiter"};

}  // namespace

extern const DataCommand kExportCommand{
    "export",
    "      --export[=csv|tsv|json|jsonl] NAME [--with-deleted] [--delimiter=C]\n"
    "                       write every live record in index order, a header row\n"
    "                       first (UTF-8, CSV by default; --with-deleted adds the\n"
    "                       deleted ones and a column \"deleted\")\n",
    kOptions,
    onlyTheName,
    takeFormat,
    runExport,
    checkExportLine,
};

}  // namespace tablorix
