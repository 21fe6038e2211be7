#pragma once
// Comma-separated files as RFC 4180 writes them: fields quoted with '"' when they hold the
// delimiter, a quote or a line end, a quote inside doubled; and tab-separated files as
// PostgreSQL's text format and MySQL write them: no quotes, a tab, line end or backslash in a
// field written \t, \n, \r, \\, so that each record is one line. The texts are UTF-8 byte
// strings.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tablorix {

// The three bytes some programs put before a UTF-8 file's first character; reading skips them.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How a field holds what would end it: in quotes, or with backslashes.
enum class FieldEscapes : std::uint8_t { Quotes, Backslashes };

struct CsvFormat {
  char delimiter;
  std::string_view lineEnd;  // what writing ends a record with; reading takes CRLF, LF or CR
  FieldEscapes escapes = FieldEscapes::Quotes;
};

// CSV ends its lines with CRLF as RFC 4180 asks. TSV is mostly read by line-based tools (cut,
// awk, sort, paste), which keep a CR as part of the last field, so it ends them with LF.
inline constexpr CsvFormat kCsv = {',', "\r\n", FieldEscapes::Quotes};
inline constexpr CsvFormat kTsv = {'\t', "\n", FieldEscapes::Backslashes};

// CSV with another delimiter between its fields (";" as spreadsheets write it in much of Europe).
inline constexpr CsvFormat csvWith(char delimiter) { return {delimiter, "\r\n", FieldEscapes::Quotes}; }

struct CsvRecord {
  int line = 0;  // the 1-based line the record begins on
  std::vector<Text> fields;
};

enum class CsvFault : std::uint8_t {
  kNone,
  kUnterminatedQuote,     // a quoted field runs to the end of the file; placed at its quote
  kQuoteInUnquotedField,  // placed at the quote
  kTextAfterClosingQuote  // placed at the first character after the closing quote
};

struct CsvContents {
  std::vector<CsvRecord> records;  // every record, or those before the fault
  CsvFault fault = CsvFault::kNone;
  int line = 0;    // where the fault lies: 1-based line and
  int column = 0;  // 1-based character column on that line, counted in UTF-8 characters
};

// Reads a file's contents one record at a time. A blank line is no record, wherever it stands;
// a record of one empty field is written as "" (TSV: \N) for that reason. A field's quotes are
// removed and its doubled quotes made single; the line ends inside a quoted field are kept as
// they stand. In TSV \t, \n, \r and \\ become the tab, line feed, carriage return and
// backslash, a field of only \N (PostgreSQL's null) becomes empty, and any other backslash stays
// as it stands. Each field is a view into the contents, or into the reader's own buffer when a
// doubled quote or an escape had to be undone: the views hold until the next record is read.
// The fields of one record and the buffer are kept from record to record, so that a file of
// thousands of records costs no allocation for each.
class CsvReader {
 public:
  CsvReader(std::string_view contents, const CsvFormat& format);

  // Reads the next record: false at the end of the contents, or at a fault.
  bool next();
  int line() const { return recordLine_; }  // the 1-based line the record read begins on
  // The bytes of the contents before what the next record reads: those it looks at no more.
  std::size_t position() const { return pos_; }
  std::span<const std::string_view> fields() const { return {fields_.data(), fieldCount_}; }
  // Whether a field of the record read was in quotes (TSV: written \N), which an empty value
  // written so makes no blank row.
  bool quoted() const { return quoted_; }
  // Whether the record read is a blank row, as spreadsheets leave below their data: its every
  // value empty but for blanks, and none of them quoted.
  bool blankRow() const;
  // After next() has returned false: kNone at the end, else the fault and its place (line and
  // column as CsvContents gives them).
  CsvFault fault() const { return fault_; }
  int faultLine() const { return faultLine_; }
  int faultColumn() const { return faultColumn_; }
  int faultField() const { return faultField_; }  // the 1-based field of its record it lies in
  // After a fault that the end of its line ends (a quote where none belongs): goes on at the
  // next line, so that the records after it can be read; false, staying at the fault, for a
  // quoted value that runs to the end of the file.
  bool skipFaultyRecord();

 private:
  // A field made single-quoted in the buffer: its place there, turned into a view once the
  // record is complete (the buffer may move while it grows).
  struct Unquoted {
    std::size_t field, begin, size;
  };

  void skipLineEnd();
  bool stopAt(CsvFault f, std::size_t at, int line, std::size_t lineStart);
  bool endsField(std::size_t at) const;
  bool readUnquoted();
  bool readQuoted();
  void readEscaped();
  void keepUndone(std::size_t from);
  void addField(std::string_view field);

  std::string_view s_;
  char delimiter_;
  FieldEscapes escapes_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;  // where the line holding pos_ begins, for the columns of faults
  int line_ = 1;
  int recordLine_ = 0;
  bool quoted_ = false;
  std::vector<std::string_view> fields_;  // the first fieldCount_ of them the record's, kept in place
  std::size_t fieldCount_ = 0;
  std::vector<Unquoted> unquoted_;
  Text buffer_;
  CsvFault fault_ = CsvFault::kNone;
  int faultLine_ = 0;
  int faultColumn_ = 0;
  int faultField_ = 0;
  std::size_t faultAt_ = 0;
};

// Every record of a whole file's contents, as CsvReader reads them.
CsvContents readCsv(std::string_view contents, const CsvFormat& format);

// A field as it is written. CSV: quoted when it holds the delimiter, a quote, a CR or an LF, and
// when it begins or ends with a blank (so that no program trims it). TSV: a tab, LF, CR or
// backslash as \t, \n, \r, \\.
Text csvField(std::string_view field, const CsvFormat& format);
void appendCsvField(Text& out, std::string_view field, const CsvFormat& format);
// Makes the bytes of out from `from` on, a field appended as it stands, into the field as
// csvField writes it. A writer converts its values straight into its output so.
void finishCsvField(Text& out, std::size_t from, const CsvFormat& format);
// The last value of a record of only empty values, which would otherwise be a blank line (no
// record) or a blank row (passed over by the import): "" in CSV, \N in TSV.
void appendLoneEmptyField(Text& out, const CsvFormat& format);

// Appends the fields as one record, ended by the format's line end; a record of only empty
// values has its last written as appendLoneEmptyField writes it.
void appendCsvRecord(Text& out, std::span<const Text> fields, const CsvFormat& format);

}  // namespace tablorix
