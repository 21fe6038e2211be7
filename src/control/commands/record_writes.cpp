#include "control/commands/record_writes.h"

#include <climits>

#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "rows/record_changes.h"

namespace tablorix {

Text wholeDataFile(Database& db) {
  openDataFile(db, true);
  return readWholeFile(db.dataFile, LONG_MAX);
}

CommandOutcome committedOutcome(const CommandRun& r, Database& db, const Settled& settled, const DatabaseChange& change,
                                const std::string& done) {
  return madeOutcome(r, settled, commitChange(db, change), done);
}

CommandOutcome madeOutcome(const CommandRun& r, const Settled& settled, ChangeMade made, const std::string& done) {
  CommandOutcome outcome;
  outcome.messages = settledMessages(r, settled.said);
  if (made.afterCommit) outcome.messages.push_back(afterCommitWarning(*made.afterCommit));
  fileBackups(r, {&made.headerBackup, &made.dataBackup, &made.indexBackup}, outcome.messages);
  std::string kept;
  for (const std::string* b : {&made.headerBackup, &made.dataBackup, &made.indexBackup})
    if (!b->empty()) kept += (kept.empty() ? "" : ", ") + *b;
  outcome.summary = {r.name, done + (kept.empty() ? "; no backup kept" : "; the old files kept as " + kept)};
  return outcome;
}

CommandOutcome deleteRecords(const CommandRun& r, Database& db, const Settled& settled, std::span<const int> positions) {
  if (positions.empty()) {
    CommandOutcome outcome;
    outcome.messages = settledMessages(r, settled.said);
    outcome.summary = {r.name, "no record to delete; nothing was written"};
    return outcome;
  }
  Text data = wholeDataFile(db);
  deleteRecordsAt(db.index, db.fields.recordLength, data, positions);
  DatabaseChange change;
  change.data = std::move(data);
  change.index = db.index.entries;
  change.keepIndexBackup = true;  // the marks the entries had
  const size_t n = positions.size();
  return committedOutcome(r, db, settled, change, counted(n, "record") + " deleted");
}

}  // namespace tablorix
