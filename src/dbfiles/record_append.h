#pragma once
// Records added after the data file's last one, each with its entry in the end marker's slot,
// its key from its fields, as adding makes them: the import's write, as one change.
#include <optional>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/database.h"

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
void appendEntriesOf(Database& db, const Text& records, int count, int first);

// Appends count whole records, end to end in records, to the database loaded for writing, as
// one change (database_change.h): the data file (made when there is none) grows by them, the
// index names them. A failure before the commit point leaves the files as they were and is
// thrown.
AppendResult appendRecords(Database& db, const Text& records, int count);

}  // namespace tablorix
