// --dedupe NAME KEY...: of each group of live records alike under the keys (as --duplicates
// lists them), all but the first in index order deleted, as --delete deletes them.
#include <variant>
#include <vector>

#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/key_operands.h"
#include "control/commands/record_writes.h"
#include "control/common_options.h"
#include "rows/duplicate_records.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

CommandOutcome runDedupe(const CommandRun& r) {
  Database db;
  Settled settled;
  if (auto refused = loadForCommand(r, db, false, settled)) return *refused;
  auto given = keyOperands(r, exportedFieldNames(db.fields, r.cp));
  if (auto* refused = std::get_if<CommandOutcome>(&given)) return *refused;
  std::vector<SortKey>& keys = std::get<std::vector<SortKey>>(given);
  for (SortKey& key : keys) key.decimalComma = r.line.has(kDecimalCommaOption);
  openDataFile(db, true);
  DataRecords records(db.fields, db.dataFile);
  std::vector<int> positions;
  for (const auto& group : duplicateGroups(db, records, r.cp, keys))
    for (size_t i = 1; i < group.size(); ++i) positions.push_back(group[i].position);
  return deleteRecords(r, db, settled, positions);
}

constexpr const CommandOption* kOptions[] = {&kDecimalCommaOption, &kBackupOption, &kSuffixOption};

}  // namespace

extern const DataCommand kDedupeCommand{
    {"dedupe"},
    "      --dedupe NAME KEY... [--decimal-comma] [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       of each group --duplicates lists, delete all but the\n"
    "                       first in index order, as --delete deletes\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, kAnyNumber, "missing KEY (a field's name) after the database name"}; },
    runDedupe,
    checkBackupLine,
};

}  // namespace tablorix
