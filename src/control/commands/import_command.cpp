// --import NAME FILE [--no-header] [--truncate]: the rows of a CSV or TSV file added as records,
// all or none.
#include <string>

#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "rows/input_file.h"
#include "rows/record_import.h"

namespace tablorix {

namespace {

CommandOutcome runImport(const CommandRun& r) {
  const InputFile input(r.line.operands.at(1));
  Database db;
  if (auto refused = loadForCommand(r, db, false)) return *refused;
  ImportOptions options;
  options.format = &importFormatOf(input.path(), input.bytes());
  options.header = !r.line.noHeader;
  options.truncate = r.line.truncate;
  const ImportRows rows = readImportRows(db.fields, r.cp, input.bytes(), options, importRoom(db.index));
  if (rows.fault) return refusal(input.path() + ":" + std::to_string(rows.fault->line), rows.fault->text);
  const ImportWritten written = appendImportedRows(db, r.name, rows);
  if (written.noNumbers)
    return refusal(db.dataFile.path, "its records reach the highest record number the index can hold; nothing "
                                     "is imported");
  if (!written.afterCommit) return {};
  // The rows are in: a retry would add them twice.
  const Failure& f = *written.afterCommit;
  return {command_status::Success,
          {{f.file, failureReason(f) + "; the rows are imported all the same, and the next editor, --import, "
                                       "--repair or --pack that opens the database finishes writing its index"}}};
}

constexpr const char* kOptions[] = {"no-header", "truncate"};

}  // namespace

extern const DataCommand kImportCommand{
    "import",
    "      --import NAME FILE [--no-header] [--truncate]\n"
    "                       add the rows of a CSV or TSV file (- for standard input)\n"
    "                       as records; if any row is bad, nothing is written\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, 1, "missing file to import after the database name"}; },
    nullptr,
    runImport,
};

}  // namespace tablorix
