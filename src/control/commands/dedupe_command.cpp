// --dedupe NAME KEY...: of each group of live records alike under the keys (as --duplicates
// lists them), all but the first in index order deleted, as --delete deletes them.
#include <variant>
#include <vector>

#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/key_operands.h"
#include "control/commands/record_writes.h"
#include "control/common_options.h"
#include "rows/duplicate_records.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

// Nothing is grouped or deleted until the keys have loaded and weighIndex has not refused: which
// record of a group stays depends on index order.
[[gnu::cold]] CommandOutcome runDedupe(const CommandRun& r) {
  KeyedDatabase k;
  if (auto refused = loadKeyed(r, k, false)) return *refused;
  openDataFile(k.db, true);
  DataRecords records(k.db.fields, k.db.dataFile);
  IndexFindings findings = weighIndex(r, k.db, records, IndexUse::Change);
  if (findings.refused) return *findings.refused;
  std::vector<int> positions;
  // Member 0 of each group is skipped and so stays. Groups at positions 4, 9, 12 and 2, 7 give 9,
  // 12, 7: in the order of the groups, not ascending. Without groups the list is empty and
  // deleteRecords is called all the same.
  for (const auto& group : duplicateGroups(k.db, records, r.cp, k.keys))
    for (size_t i = 1; i < group.size(); ++i) positions.push_back(group[i].position);
  return warnedFirst(std::move(findings.warnings), deleteRecords(r, k.db, records, positions));
}

constexpr const CommandOption* kOptions[] = {&kDecimalCommaOption, &kBackupOption, &kSuffixOption};

}  // namespace

// A const object at namespace scope is local to its file unless declared extern; the table in
// data_commands.cpp needs this one by name.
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
