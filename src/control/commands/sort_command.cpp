// --sort NAME KEY... [--decimal-comma]: the index put in the order of the keys, which is the
// order the editor browses in; the old index kept.
#include <string>
#include <variant>
#include <vector>

#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/key_operands.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_sort.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

// Loads the database and the keys together, weighs the index against the data file, and leaves the
// sorting and the writing to sortIndex. What follows that call words its result and files the
// backup.
[[gnu::cold]] CommandOutcome runSort(const CommandRun& r) {
  KeyedDatabase k;
  if (auto refused = loadKeyed(r, k, false)) return *refused;
  // Names for parts of k, not copies: the sort works on the database k holds.
  Database& db = k.db;
  const std::vector<SortKey>& keys = k.keys;
  openDataFile(db, true);
  DataRecords records(db.fields, db.dataFile);
  // Has to be asked for before weighIndex reads the records; asked later, the key values would not
  // be at hand from that pass.
  records.keepValues(db.fields, fieldsOf(keys));  // the weighing's read serves the sort
  IndexFindings findings = weighIndex(r, db, records, IndexUse::Change);
  if (findings.refused) return *findings.refused;
  // The index is written within this call when the order changes, so the lines below report and
  // can no longer refuse.
  SortResult result = sortIndex(db, records, r.cp, keys);
  CommandOutcome outcome;
  if (result.afterCommit) outcome.messages.push_back(afterCommitWarning(*result.afterCommit));
  // Before the text below, which reads result.backup.
  fileBackups(r, {&result.backup}, outcome.messages);
  std::string said = counted(result.sorted, "entry", "entries") + " in order";
  // With 40 sorted and 3 at the end the text reads "40 entries in order, 3 deleted or without a
  // record after them".
  if (result.atTheEnd > 0) said += ", " + std::to_string(result.atTheEnd) + " deleted or without a record after them";
  // The unchanged case is tested first: an empty backup name would otherwise be told as a backup
  // not kept, though nothing was written.
  said += !result.changed        ? "; they were in that order already, and nothing was written"
          : result.backup.empty() ? "; no backup of the old index kept"
                                  : "; the old index is " + result.backup;
  outcome.summary = {r.name, said};
  return warnedFirst(std::move(findings.warnings), std::move(outcome));
}

constexpr const CommandOption* kOptions[] = {&kDecimalCommaOption, &kBackupOption, &kSuffixOption};

}  // namespace

extern const DataCommand kSortCommand{
    {"sort"},
    "      --sort NAME KEY... [--decimal-comma] [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       put the index in the order of the fields named (FIELD,\n"
    "                       FIELD:num, FIELD:date, FIELD:desc), the order the editor\n"
    "                       browses in; the old index kept as .INX.~N~\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, kAnyNumber, "missing KEY (a field's name) after the database name"}; },
    runSort,
    checkBackupLine,
};

}  // namespace tablorix
