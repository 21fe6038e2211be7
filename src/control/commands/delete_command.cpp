// --delete NAME --where=EXPR...: the live records every --where takes deleted, as the editor
// deletes one, in one change; the old data file and index kept as numbered backups.
#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/record_writes.h"
#include "control/commands/where_option.h"
#include "control/common_options.h"
#include "rows/record_changes.h"

namespace tablorix {

namespace {

// The records and the selection in s are dereferenced only after loadSelected has returned no
// refusal; from there on both are taken as present.
[[gnu::cold]] CommandOutcome runDelete(const CommandRun& r) {
  SelectedDatabase s;
  if (auto refused = loadSelected(r, s, false)) return *refused;
  IndexFindings findings = weighIndex(r, s.db, *s.records, IndexUse::Change);
  if (findings.refused) return *findings.refused;
  // The positions are gathered in full before deleteRecords is called, so --where is not judged on
  // data already changed. An empty list is passed on too.
  const std::vector<int> positions = selectedPositions(s.db, *s.records, *s.selection);
  return warnedFirst(std::move(findings.warnings), deleteRecords(r, s.db, *s.records, positions));
}

// Without --where a selection can stand for all records, as in the export, so the line must give
// one. The backup options are looked at only once that holds.
void checkDeleteLine(const CommandLine& line) {
  if (!line.has(kWhereOption)) throw UsageError{"--delete takes the records --where=EXPR names: give one at least"};
  checkBackupLine(line);
}

constexpr const CommandOption* kOptions[] = {&kWhereOption, &kDecimalCommaOption, &kBackupOption, &kSuffixOption};

}  // namespace

// onlyTheName allows no operand past the database name, so a bare word cannot pass for a
// condition.
extern const DataCommand kDeleteCommand{
    {"delete"},
    "      --delete NAME --where=EXPR... [--decimal-comma] [--backup[=CONTROL]]\n"
    "               [--suffix=SUFFIX]\n"
    "                       delete the live records every --where takes (as\n"
    "                       --export takes them), as the editor deletes a record;\n"
    "                       the old data file and index kept as .DTA.~N~, .INX.~N~\n",
    kOptions,
    onlyTheName,
    runDelete,
    checkDeleteLine,
};

}  // namespace tablorix
