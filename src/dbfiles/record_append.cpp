/*
 * Appends records in blocks as one change: the constructor takes the first record number and
 * begins the change, each add extends both the change and the index in memory, and commit hands
 * over the finished index. With a count of 0 or no numbers left, no change is begun; add must not
 * be called then, while commit just returns its result.
 */
#include "dbfiles/record_append.h"

#include "dbfiles/database_open.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

void appendEntriesOf(Database& db, std::string_view records, int count, int first) {
  const size_t length = static_cast<size_t>(db.fields.recordLength);
  for (int r = 0; r < count; ++r) {
    const int position = appendIndexEntry(db.index, first + r);
    // setEntryKey takes the position appendIndexEntry returned, not the record number.
    setEntryKey(db.index, position, keyOfRecord(db.fields, records.substr(static_cast<size_t>(r) * length, length)));
  }
}

RecordAppend::RecordAppend(Database& db, int count) : db_(db) {
  if (count == 0) return;
  openDataFile(db, true);
  first_ = newRecordNumber(db.index, recordsHeld(db.dataFile), count);
  if (first_ == 0) {
    noNumbers_ = true;
    return;
  }
  DatabaseChange change;
  // Widened before multiplying, so that the product is computed as long.
  change.appendedBytes = static_cast<long>(count) * db.fields.recordLength;
  change.appendAt = first_;
  change.index = db.index.entries;  // how the index is written: its entries come with the commit
  change_.emplace(db, change);
}

void RecordAppend::add(std::string_view records) {
  const int count = static_cast<int>(records.size() / static_cast<size_t>(db_.fields.recordLength));
  change_->appendRecords(records);
  // With first_ 11 and 4 records already added, this block is numbered from 15.
  appendEntriesOf(db_, records, count, first_ + added_);
  added_ += count;
}

AppendResult RecordAppend::commit() {
  AppendResult result;
  result.noNumbers = noNumbers_;
  if (change_) result.afterCommit = change_->commit(db_.index.entries).afterCommit;
  return result;
}

AppendResult appendRecords(Database& db, const Text& records, int count) {
  RecordAppend append(db, count);
  if (append.noNumbers() || count == 0) return {append.noNumbers(), {}};
  append.add(records);
  return append.commit();
}

}  // namespace tablorix
