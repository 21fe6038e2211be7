#pragma once
// Records added after the data file's last one, each with its entry in the end marker's slot,
// its key from its fields, as adding makes them: the import's write, as one change.
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/database.h"
#include "dbfiles/database_change.h"

namespace tablorix {

struct AppendResult {
  // The records' numbers would run past the highest the index's layout holds (the data file
  // has that many records): nothing was written.
  bool noNumbers = false;
  // The records stand, but putting the change in place was stopped past its commit point: the
  // next open finishes it (database_change.h).
  std::optional<Failure> afterCommit;
};

// Each record's entry appended to the index in memory, keyed from its fields, numbered from
// first on (newRecordNumber gives it).
void appendEntriesOf(Database& db, std::string_view records, int count, int first);

// Appends count whole records to the database loaded for writing as one change
// (database_change.h), given a block at a time, so that they need never be held whole: the data
// file (made when there is none) grows by them, the index names them. A failure before the
// commit point, or the append let go before it, leaves the files as they were; a failure is
// thrown.
class RecordAppend {
 public:
  // The change begun, unless there is nothing to append or the numbers run out (noNumbers).
  RecordAppend(Database& db, int count);
  bool noNumbers() const { return noNumbers_; }
  // The next whole records, end to end, after those given before.
  void add(std::string_view records);
  // Once all count of them are given.
  AppendResult commit();

 private:
  Database& db_;
  int first_ = 0;  // the record number of the first
  int added_ = 0;
  bool noNumbers_ = false;
  std::optional<BegunChange> change_;
};

// The same for count records given at once, end to end in records.
AppendResult appendRecords(Database& db, const Text& records, int count);

}  // namespace tablorix
