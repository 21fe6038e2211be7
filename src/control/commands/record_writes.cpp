/*
 * Commits changes to a database's records and tells what came of them. deleteRecords has the index
 * and the records to write over prepared, commitWrittenOver passes the data file through a begun
 * change block by block, and madeOutcome turns the result into messages and a summary.
 * committedOutcome joins commit and outcome for a caller with a finished DatabaseChange.
 */
#include "control/commands/record_writes.h"

#include "control/commands/command_backups.h"

namespace tablorix {

CommandOutcome committedOutcome(const CommandRun& r, Database& db, const DatabaseChange& change, const std::string& done) {
  return madeOutcome(r, commitChange(db, change), done);
}

CommandOutcome madeOutcome(const CommandRun& r, ChangeMade made, const std::string& done) {
  CommandOutcome outcome;
  if (made.afterCommit) outcome.messages.push_back(afterCommitWarning(*made.afterCommit));
  // Filed before the summary is put together, since the call gets pointers to the names that the
  // summary then reads.
  fileBackups(r, {&made.headerBackup, &made.dataBackup, &made.indexBackup}, outcome.messages);
  std::string kept;
  for (const std::string* b : {&made.headerBackup, &made.dataBackup, &made.indexBackup})
    if (!b->empty()) kept += (kept.empty() ? "" : ", ") + *b;
  outcome.summary = {r.name, done + (kept.empty() ? "; no backup kept" : "; the old files kept as " + kept)};
  return outcome;
}

ChangeMade commitWrittenOver(Database& db, DataRecords& records, RecordsWrittenOver& data, DatabaseChange change) {
  change.data = std::string_view();  // written a block at a time
  BegunChange begun(db, change);
  // An empty block marks the end of the data; the index is handed over after it, with the commit.
  for (std::string_view block = data.nextBlock(records); !block.empty(); block = data.nextBlock(records))
    begun.writeData(block);
  return begun.commit(change.index.value_or(std::string_view()));
}

CommandOutcome deleteRecords(const CommandRun& r, Database& db, DataRecords& records, std::span<const int> positions) {
  if (positions.empty()) {
    CommandOutcome outcome;
    outcome.summary = {r.name, "no record to delete; nothing was written"};
    return outcome;
  }
  RecordsWrittenOver data(db.fields.recordLength);
  deleteRecordsAt(db.index, data, positions);
  DatabaseChange change;
  // Taken after deleteRecordsAt, so that it holds the entries as that call left them.
  change.index = db.index.entries;
  change.keepIndexBackup = true;  // the marks the entries had
  const size_t n = positions.size();
  return madeOutcome(r, commitWrittenOver(db, records, data, change), counted(n, "record") + " deleted");
}

}  // namespace tablorix
