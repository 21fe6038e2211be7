#pragma once
// Rows of a CSV or TSV file appended to a database as records, each written as adding writes a
// new record: its entry in the end marker's slot, its key from its fields, its data record the
// fields joined. Either every row is appended or none.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/failure.h"
#include "dbfiles/database.h"
#include "rows/csv.h"

namespace tablorix {

struct ImportOptions {
  const CsvFormat* format = &kCsv;
  bool header = true;     // the first row names the fields, in any order
  bool truncate = false;  // a value longer than its field is cut rather than refused
};

// Why the rows cannot be imported: the line of the file and what is wrong there.
struct ImportFault {
  int line = 0;
  std::string text;
};

struct ImportRows {
  std::optional<ImportFault> fault;
  int count = 0;  // the rows read
  Text records;   // their data records end to end: the fields joined and the trailing blank
};

// The rows of the file's contents, checked against the fields: the columns' names, the number
// of values, each value's characters and length, and the room the index has for `room` more
// records.
ImportRows readImportRows(const FieldTable& fields, const CodePage& cp, std::string_view contents,
                          const ImportOptions& options, int room);

// The records the index still has room for, at most 3999 in all.
int importRoom(const IndexTable& index);

// How the rows were written.
struct ImportWritten {
  // The records' numbers would run past the highest the index's layout holds (the data file
  // has that many records): nothing was written.
  bool noNumbers = false;
  // The import stands, complete, but the index file was not yet written from the journal when
  // this stopped it: the next opener finishes that (see cut_short_run.h).
  std::optional<Failure> afterCommit;
};

// Appends the rows to the loaded database, whose data file it opens (and makes when there is
// none): the data records in one write after the data file's last record (see
// newRecordNumber), synced, then the index rewritten. The import's length and purpose are kept
// first in its intent file (intent_file.h), so that an import cut short is undone by the next
// opener; its one commit point is the synced journal of the index rewrite. A failure before it
// leaves the files as they were, with no journal and no intent, and is thrown (what cannot be
// taken back is left to the next opener, which the intent tells what to undo).
ImportWritten appendImportedRows(Database& db, const std::string& name, const ImportRows& rows);

// CSV unless the name ends in ".tsv" or ".tab", or the first line holds a tab and no comma.
const CsvFormat& importFormatOf(const std::string& fileName, std::string_view contents);

}  // namespace tablorix
