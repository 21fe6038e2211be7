#pragma once
// The records of a database as rows of text for other programs: CSV, TSV, a JSON array or JSON
// Lines, in UTF-8.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/text_output.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

enum class RowFormat { Csv, Tsv, Json, JsonLines };

// The format of a name ("csv", "tsv", "json", "jsonl", in any case); nothing for another name.
std::optional<RowFormat> rowFormatNamed(std::string_view name);
// Those names, as a message lists them: "csv, tsv, json, jsonl".
std::string rowFormatNames();

class Selection;  // rows/selection.h

struct ExportOptions {
  RowFormat format = RowFormat::Csv;
  bool withDeleted = false;  // the deleted records too, with a last column "deleted"
  char delimiter = ',';      // between the fields of CSV
  // CSV and TSV: the header row (or none), a UTF-8 byte-order mark first (for spreadsheets that
  // want one), and CSV's lines ended by LF alone rather than CRLF.
  bool header = true;
  bool byteOrderMark = false;
  bool lineFeedOnly = false;
  bool withNumbers = false;  // a first column "record", the data record's number
  const Selection* where = nullptr;  // the records taken; null: all
};

// The name of the column that says whether a row is a deleted record.
inline constexpr const char* kDeletedColumn = "deleted";
// The name of the column of the data records' numbers.
inline constexpr const char* kRecordColumn = "record";

// The field names as the header row gives them: the labels without their trailing blanks.
std::vector<Text> exportedFieldNames(const FieldTable& fields, const CodePage& cp);
// Each field's value as exported, into values: without trailing blanks (code 0 counting as
// one), in UTF-8.
void exportedValues(const FieldTable& fields, const CodePage& cp, std::string_view record, std::vector<Text>& values);

struct ExportResult {
  int rows = 0;     // the rows written, the header row not counted
  int deleted = 0;  // of them, deleted records (--with-deleted)
};

// Writes rows one at a time as exportRecords writes them, for a command that picks the records
// itself: the header row first (with its byte-order mark), a row for each record added, JSON's
// brackets around them. A row, and the header row, may have a text put before it: columns of
// the command's own as the format writes them, with the delimiter after them.
class RowsWriter {
 public:
  RowsWriter(const FieldTable& fields, const CodePage& cp, const ExportOptions& options, TextOutput& out,
             std::string_view beforeHeader = {});
  ~RowsWriter();
  void add(std::string_view record, int number, bool deleted, std::string_view before = {});
  // The rows written, the header row not counted.
  int end();

 private:
  std::unique_ptr<struct RowWriter> writer_;
};

// Writes a header row and a row for every live record in index order that the selection takes:
// entries that are not deleted, with a record number, whose record is not deleted ("/" first)
// either. Entries naming a record below 1, which cannot be read, are left out: the export
// command refuses such an index before (see CheckFinding::wrongRows).
ExportResult exportRecords(const Database& db, DataRecords& records, const CodePage& cp, const ExportOptions& options,
                           TextOutput& out);

}  // namespace tablorix
