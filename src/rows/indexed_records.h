#pragma once
// The records of a database in index order, as the data commands take them: every entry before
// the end marker that names a record (number 1 or more; number 0 the editor passes over too, and
// a number part out of range names none), with whether it is deleted in either file.
#include <string_view>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

struct IndexedRecord {
  int position = 0;  // of the entry
  int number = 0;    // of the data record
  std::string_view record;
  bool deleted = false;  // the entry or the record begins with "/"
};

// Calls visit(const IndexedRecord&) for each, over the data file's records (the record's view
// holding until the visit returns).
template <class Visit>
void forEachIndexedRecord(const Database& db, DataRecords& records, Visit visit) {
  for (int p = 1; p < db.index.endPos; ++p) {
    const std::string_view e = entryAt(db.index, p);
    int n = 0;
    try {
      n = entryRecordNumber(db.index, e);
    } catch (const Failure&) {
      continue;
    }
    if (n < 1) continue;
    const std::string_view record = records.at(n);
    visit(IndexedRecord{p, n, record, isDeleted(e) || isDeletedRecord(record)});
  }
}

}  // namespace tablorix
