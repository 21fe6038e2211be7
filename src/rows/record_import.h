#pragma once
// Rows of a CSV, TSV or JSON file read as records of a database, checked against its fields:
// the data records the fields joined, which dbfiles/record_append.h appends, all or none.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/failure.h"
#include "dbfiles/database.h"
#include "rows/csv.h"

namespace tablorix {

class Transliteration;  // common/transliteration.h

struct ImportOptions {
  bool json = false;  // the rows are JSON objects (json_rows.h), not CSV or TSV in the format
  CsvFormat format = kCsv;
  bool header = true;     // the first row names the fields, in any order
  bool truncate = false;  // a value longer than its field is cut rather than refused
  // Where given, a character the code page lacks is stored as its nearest equivalent.
  Transliteration* transliteration = nullptr;
  bool joinLines = false;  // a line end inside a value becomes one blank rather than refused
  bool ignoreUnknown = false;  // a header's column that names no field is left out, not refused
  // Given for an update (--import --update): the live record of a number, empty for a number
  // that names none. A column "record" then says which record a row replaces (see
  // readImportRows).
  std::function<std::string_view(int)> liveRecord = {};
  // And whether a number names a deleted record, whose row may only say it is deleted.
  std::function<bool(int)> deletedRecord = {};
};

// Why the rows cannot be imported: the line of the file and what is wrong there.
struct ImportFault {
  int line = 0;
  std::string text;
};

// A value stored otherwise than it stands in the file: cut to its field, or with characters
// transliterated (detail: the first of them, "\"Ł\" as \"L\"").
struct ChangedValue {
  int line = 0;
  std::string field;
  std::string detail;
};
struct ChangedValues {
  int count = 0;                    // every change
  std::vector<ChangedValue> first;  // the first kImportChangesKept of them
};

// The problems kept to tell, and the changes.
inline constexpr std::size_t kImportFaultsKept = 20;
inline constexpr std::size_t kImportChangesKept = 5;

struct ImportRows {
  std::vector<ImportFault> faults;  // the first kImportFaultsKept problems, in file order
  int faultCount = 0;               // every problem found: when any, no row is to be imported
  int count = 0;  // the rows read
  int blankRows = 0;  // rows of only empty values (none of them written ""), left out
  Text records;   // their data records end to end: the fields joined and the trailing blank
  std::vector<int> numbers;  // update: the record each row replaces, 0 for a row to append
  int deletedAlready = 0;    // update: rows of deleted records that say so, left as they are
  ChangedValues cut;              // values cut (--truncate)
  ChangedValues transliterated;   // characters stored as their nearest equivalents (--translit)
  ChangedValues joined;           // values whose lines were joined (--join-lines)
  std::vector<std::string> ignored;  // the header's names of the columns left out (--ignore-unknown)
};

class ImportReading;

// The rows of the file's contents, checked against the fields: the columns' names, the number
// of values, each value's characters and length, and the room the index has for `room` more
// records. Every row is checked and every problem counted; a header row that names what is no
// field is told alone, since the rows cannot be read against it. A column "deleted" (as
// --export --with-deleted writes it) that names no field says with 1 or 0 whether the row is
// a deleted record: its first character is then "/", which makes its entry deleted too.
// For an update, a first column "record" (as --export --with-numbers writes it), or a column
// "record" that names no field, gives each row's record number: a row with one is built on that
// record, which must be live and given once (every other is told), and only the fields its
// columns name change; a row of a deleted record (as --export --with-deleted writes it) must
// say it is deleted, and changes nothing; a row without one is a record to append, as an
// import appends it.
ImportRows readImportRows(const FieldTable& fields, const CodePage& cp, std::string_view contents,
                          const ImportOptions& options, int room);

// The same reading a batch of rows at a time, so that neither the rows' records nor the part of
// the contents already read need be held: an import reads the contents once to check every row
// and, when none is refused, once more to hand its records to the change a batch at a time.
class ImportReading {
 public:
  ImportReading(const FieldTable& fields, const CodePage& cp, std::string_view contents, const ImportOptions& options,
                int room);
  ~ImportReading();
  ImportReading(const ImportReading&) = delete;
  ImportReading& operator=(const ImportReading&) = delete;

  // Reads rows on until at least `bytes` of their records are appended to `records`, or the
  // rows end: false once they have ended. While no problem has been found the records of the
  // rows read are appended (with an update's record numbers in rows().numbers); once one has,
  // none are, and the reading goes on only to count and tell the rest.
  bool readOn(Text& records, std::size_t bytes);
  // What the rows read so far give; its records stay empty (they are readOn's).
  const ImportRows& rows() const;
  // The bytes of the contents before the next row: what the reading does not look at again.
  std::size_t bytesRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether a name given for a field (a header row's, a sort key's) names it: without its blanks
// at either end, and without regard to the case of its letters, as Unicode folds them
// (case_folding.h: "GRÖSSE" names "größe").
bool namesField(std::string_view fieldName, std::string_view given);

// Why a value of length characters does not go into a field of width: "a value of 5
// characters; the field holds 3".
std::string valueTooLong(size_t length, int width);

// The records the index still has room for, at most 3999 in all.
int importRoom(const IndexTable& index);

// Whether the first record of a file, split on a delimiter, fits what the file is read for.
using ColumnsFit = std::function<bool(std::span<const std::string_view>)>;

// For an import into these fields: a header row whose every name names a field or is the
// deleted column (with ignoreUnknown: of which one names a field); without one, as many values
// as there are fields.
ColumnsFit importColumnsFit(const FieldTable& fields, const CodePage& cp, bool header, bool ignoreUnknown = false);

// TSV when the name ends in ".tsv" or ".tab", or the name does not end in ".csv" and the first
// line holds a tab and no comma; else CSV, with ";" between its values where the first record
// fits only when split on ";".
CsvFormat importFormatOf(const std::string& fileName, std::string_view contents, const ColumnsFit& fits);

}  // namespace tablorix
