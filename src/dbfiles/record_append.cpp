#include "dbfiles/record_append.h"

#include <string_view>

#include "dbfiles/database_change.h"
#include "dbfiles/database_open.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

void appendEntriesOf(Database& db, const Text& records, int count, int first) {
  const size_t length = static_cast<size_t>(db.fields.recordLength);
  for (int r = 0; r < count; ++r) {
    const int position = appendIndexEntry(db.index, first + r);
    setEntryKey(db.index, position, keyOfRecord(db.fields, std::string_view(records).substr(static_cast<size_t>(r) * length, length)));
  }
}

AppendResult appendRecords(Database& db, const Text& records, int count) {
  AppendResult result;
  if (count == 0) return result;
  openDataFile(db, true);
  const int first = newRecordNumber(db.index, recordsHeld(db.dataFile), count);
  if (first == 0) {
    result.noNumbers = true;
    return result;
  }
  appendEntriesOf(db, records, count, first);
  DatabaseChange change;
  change.appended = records;
  change.appendAt = first;
  change.index = db.index.entries;
  result.afterCommit = commitChange(db, change).afterCommit;
  return result;
}

}  // namespace tablorix
