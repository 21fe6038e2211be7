#include "rows/record_import.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <unordered_map>
#include <variant>

#include "common/case_folding.h"
#include "common/failure.h"
#include "common/transliteration.h"
#include "common/utf8.h"
#include "rows/json_rows.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

// A character as a message names it: U+0141 "Ł".
std::string characterName(char32_t u) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
  std::string shown;
  appendUtf8(shown, u);
  return std::string(code) + " \"" + printableText(shown) + "\"";
}

// The character at 1-based position `position` of a UTF-8 text.
char32_t characterAt(std::string_view utf8, int position) {
  size_t at = 0;
  for (int k = 1; k < position; ++k) at += decodeUtf8(utf8, at).length;
  return decodeUtf8(utf8, at).codePoint;
}

std::string csvFaultText(CsvFault f) {
  switch (f) {
    case CsvFault::kUnterminatedQuote: return "a quoted value runs to the end of the file";
    case CsvFault::kQuoteInUnquotedField: return "a quote inside a value that does not begin with one";
    case CsvFault::kTextAfterClosingQuote: return "text after the closing quote of a value";
    case CsvFault::kNone: break;
  }
  return {};
}

// The reasons a value is refused that the conversion finds. A control character has no byte in
// any code page (bytes 1-31 show PC graphics), so only a value that does not convert can hold
// one; it is named before a fault of the UTF-8 or of the code page wherever it stands.
std::string unconvertibleText(const CodePage& cp, std::string_view value, const Utf8Conversion& c) {
  const auto control =
      std::find_if(value.begin(), value.end(), [](char k) { return k == '\t' || k == '\r' || k == '\n' || k == '\0'; });
  if (control != value.end()) {
    const char k = *control;
    return std::string(k == '\t' ? "a tab" : k == '\0' ? "a NUL character" : "a line end") +
           " inside the value, which a field cannot hold" + (k == '\t' || k == '\0' ? "" : " (--join-lines makes it a blank)");
  }
  if (c.outcome == FromUtf8Outcome::kMalformed)
    return "not UTF-8 at character " + std::to_string(c.position) + " (--encoding=NAME reads another encoding)";
  return "character " + std::to_string(c.position) + ", " + characterName(characterAt(value, c.position)) +
         ", is not in code page " + std::to_string(cp.number);
}

bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = decodeUtf8(text, at);
    if (c.fault != Utf8Fault::kNone) return false;
    at += c.length;
  }
  return true;
}

// The values of the deleted column: what --export --with-deleted writes, and JSON's words.
std::optional<bool> deletedFlag(std::string_view value) {
  const Text v = trimBlanks(value);
  if (v == "1" || equalIgnoringCase(v, "true")) return true;
  if (v == "0" || v.empty() || equalIgnoringCase(v, "false")) return false;
  return std::nullopt;
}

// The value with each of its line ends (CRLF, LF or CR) made one blank, into `joined`.
void joinLines(std::string_view value, Text& joined) {
  joined.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    const bool crlf = value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n';
    joined.push_back(value[i] == '\r' || value[i] == '\n' ? ' ' : value[i]);
    if (crlf) ++i;
  }
}

// The field number of the column that says whether a row is a deleted record, of one left
// out, and of the one that gives the number of the record a row updates.
constexpr int kFlagColumn = 0;
constexpr int kIgnoredColumn = -2;
constexpr int kNumberColumn = -3;
// How much of a name a message quotes.
constexpr std::size_t kNameShown = 40;

struct RowReader {
  const FieldTable& fields;
  const CodePage& cp;
  const ImportOptions& options;
  ImportRows& out;
  std::vector<Text> names;   // the fields' names as a header row gives them
  std::vector<int> columns;  // the field of each column, kFlagColumn, kIgnoredColumn, kNumberColumn, or -1
  std::size_t slashPlace = 0;  // 1 + the column whose value stands first in the record; 0: none
  Text joined{};               // a value whose lines are joined, kept from value to value
  bool fieldsListed = false;   // a message has listed the fields
  std::unordered_map<int, int> updated = {};  // update: the line of each record number given
  bool namesDeleted = false;  // update: the number numberOf read last names a deleted record

  void fault(int line, std::string text) {
    if (out.faults.size() < kImportFaultsKept) out.faults.push_back({line, std::move(text)});
    ++out.faultCount;
  }

  void note(ChangedValues& changes, int count, int line, size_t column, std::string detail) {
    changes.count += count;
    if (changes.first.size() < kImportChangesKept) changes.first.push_back({line, columnName(column), std::move(detail)});
  }

  std::string columnName(size_t c) const {
    if (columns[c] == kIgnoredColumn) return "left out";
    if (columns[c] == kNumberColumn) return kRecordColumn;
    return columns[c] == kFlagColumn ? kDeletedColumn : names[static_cast<size_t>(columns[c] - 1)];
  }
  std::string at(size_t c) const { return "column " + std::to_string(c + 1) + " (" + columnName(c) + "): "; }

  // The column's field for each name: a field not yet named, else the deleted column once. An
  // update takes a first column "record" (as --export --with-numbers writes it), or one that
  // names no field, as the records' numbers.
  void mapColumns(int line, std::span<const std::string_view> header) {
    std::vector<bool> taken(names.size(), false);
    bool deletedTaken = false;
    bool numberTaken = false;
    for (size_t c = 0; c < header.size(); ++c) {
      const Text name = trimBlanks(header[c]);
      if (options.liveRecord && !numberTaken && c == 0 && equalIgnoringCase(name, kRecordColumn)) {
        numberTaken = true;
        columns.push_back(kNumberColumn);
        continue;
      }
      bool known = false;
      size_t field = 0;
      for (size_t i = 0; i < names.size(); ++i) {
        if (!namesField(names[i], name)) continue;
        known = true;
        if (!taken[i]) {
          field = i + 1;
          break;
        }
      }
      if (field == 0 && !deletedTaken && equalIgnoringCase(name, kDeletedColumn)) {
        deletedTaken = true;
        columns.push_back(kFlagColumn);
        continue;
      }
      if (field == 0 && options.liveRecord && !numberTaken && equalIgnoringCase(name, kRecordColumn)) {
        numberTaken = true;
        columns.push_back(kNumberColumn);
        continue;
      }
      if (field == 0 && !known && options.ignoreUnknown) {
        out.ignored.push_back(name);
        columns.push_back(kIgnoredColumn);
        continue;
      }
      if (field == 0) {
        const std::string shown = "\"" + printableText(name, kNameShown) + "\"";
        fault(line, "column " + std::to_string(c + 1) + ": " +
                        (known ? "the field " + shown + " is named twice"
                               : shown + " is not a field of the database" +
                                     (isUtf8(name) ? "" : ", nor UTF-8 (--encoding=NAME reads another encoding)") +
                                     fieldsListedOnce()));
        columns.push_back(-1);
        continue;
      }
      taken[field - 1] = true;
      columns.push_back(static_cast<int>(field));
    }
    // Left out, every column would make a blank record of each row.
    if (!out.ignored.empty() && std::none_of(columns.begin(), columns.end(), [](int f) { return f > 0; }))
      fault(line, "no column names a field of the database" + fieldsListedOnce());
    findSlashPlace();
  }

  // What the first column that names no field adds to its message: the fields there are.
  std::string fieldsListedOnce() {
    if (fieldsListed) return {};
    fieldsListed = true;
    std::string list;
    for (const Text& n : names) list += (list.empty() ? "" : ", ") + n;
    return " (its fields: " + list + (options.ignoreUnknown ? ")" : "; --ignore-unknown leaves out the columns that name none)");
  }

  // The first field that takes room holds the record's first character, which says whether
  // the record reads as deleted.
  void findSlashPlace() {
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c] > 0 && fieldAt(fields, columns[c]).start == 1 && fieldAt(fields, columns[c]).width > 0)
        slashPlace = c + 1;
  }

  // The record an update's row names: 0 for none (a row to append), -1 for a number that is
  // wrong, which is told.
  int numberOf(int line, std::span<const std::string_view> values) {
    const auto column = std::find(columns.begin(), columns.end(), kNumberColumn);
    if (column == columns.end() || values.size() != columns.size()) return 0;
    const size_t c = static_cast<size_t>(column - columns.begin());
    const Text given = trimBlanks(values[c]);
    if (given.empty()) return 0;
    int n = 0;
    const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), n);
    if (error != std::errc{} || end != given.data() + given.size() || n < 1) {
      fault(line, at(c) + "\"" + printableText(given, kNameShown) + "\" is no record number");
      return -1;
    }
    namesDeleted = options.liveRecord(n).empty() && options.deletedRecord && options.deletedRecord(n);
    if (options.liveRecord(n).empty() && !namesDeleted) {
      fault(line, at(c) + "record " + given + " is no live record of the database");
      return -1;
    }
    const auto [first, isNew] = updated.try_emplace(n, line);
    if (!isNew) {
      fault(line, at(c) + "record " + given + " is given twice (first on line " + std::to_string(first->second) + ")");
      return -1;
    }
    return n;
  }

  // Converts the row's values straight into their fields of the record, which holds blanks or
  // the record an update changes; every value that cannot be stored is a fault of its own.
  // Whether the row can be imported.
  bool convert(int line, std::span<const std::string_view> values, std::span<char> record) {
    if (values.size() != columns.size()) {
      fault(line, counted(static_cast<long>(values.size()), "value") + ", " + std::to_string(columns.size()) + " expected");
      return false;
    }
    const int faultsBefore = out.faultCount;
    bool deleted = false;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c] == kIgnoredColumn || columns[c] == kNumberColumn) continue;
      // A key a JSON object lacks: an update leaves its field as it is.
      if (options.liveRecord && values[c].data() == nullptr) continue;
      std::string_view value = values[c];
      if (options.joinLines && value.find_first_of("\r\n") != std::string_view::npos) {
        joinLines(value, joined);
        value = joined;
        note(out.joined, 1, line, c, {});
      }
      if (columns[c] == kFlagColumn) {
        const std::optional<bool> flag = deletedFlag(value);
        if (!flag) fault(line, at(c) + "\"" + printableText(value, kNameShown) + "\" is neither 1 nor 0");
        deleted = flag.value_or(false);
        continue;
      }
      const FieldDef& f = fieldAt(fields, columns[c]);
      const std::span<char> place = record.subspan(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width));
      if (options.liveRecord) std::fill(place.begin(), place.end(), ' ');  // what the record held
      // Trailing blanks are no part of a field's value; they are blanks in every code page.
      const std::string_view kept = trimTrailingBlanks(value);
      const Utf8Conversion converted = convertFromUtf8(cp, kept, place, options.transliteration);
      if (converted.outcome != FromUtf8Outcome::kConverted) {
        fault(line, at(c) + unconvertibleText(cp, value, converted));
        continue;
      }
      if (converted.length > place.size() && !options.truncate) {
        fault(line, at(c) + valueTooLong(converted.length, f.width));
        continue;
      }
      if (converted.length > place.size()) note(out.cut, 1, line, c, {});
      if (converted.transliterated > 0) note(out.transliterated, converted.transliterated, line, c, equivalentOf(kept, converted));
    }
    if (deleted && fieldAt(fields, 1).width == 0)
      fault(line, "a deleted row, which the index cannot mark where the first field has width 0");
    // Adding would store it all the same, as a record that reads as deleted.
    if (!deleted && slashPlace != 0 && !record.empty() && record[0] == kDeletedMarker)
      fault(line, at(slashPlace - 1) + "begins with \"/\", which would make the record read as deleted");
    if (deleted && !record.empty()) record[0] = kDeletedMarker;  // as a deleted record begins
    return out.faultCount == faultsBefore;
  }

  // "Ł" as "L": the first character of the value stored as its nearest equivalent.
  std::string equivalentOf(std::string_view value, const Utf8Conversion& converted) const {
    const char32_t u = characterAt(value, converted.firstTransliterated);
    std::string original;
    appendUtf8(original, u);
    const Text& bytes = *options.transliteration->bytesFor(u);
    return "\"" + printableText(original) + "\" as \"" + toUtf8(cp, bytes) + "\"";
  }
};

// What the rows take at most: one for each line, as many as the index has room for.
size_t rowsAtMost(std::string_view contents, int room) {
  const size_t most = static_cast<size_t>(std::max(room, 0));
  size_t lines = 1;
  for (size_t at = contents.find('\n'); at != std::string_view::npos && lines < most; at = contents.find('\n', at + 1))
    ++lines;
  return std::min(lines, most);
}

}  // namespace

std::string valueTooLong(size_t length, int width) {
  return "a value of " + counted(static_cast<long>(length), "character") + "; the field holds " +
         std::to_string(width);
}

bool namesField(std::string_view fieldName, std::string_view given) { return sameFolded(fieldName, trimBlanks(given)); }

int importRoom(const IndexTable& index) { return std::max(0, kIndexLoadLimit - index.endPos); }

namespace {

// A fault of the reader as the import tells it, and whether the rows after it can be read.
bool toldFault(RowReader& reader, CsvReader& csv, bool headerRead) {
  const int column = csv.faultField();
  // After the header a column is named by its field too, unless the row has more values.
  const std::string where = headerRead && static_cast<size_t>(column) <= reader.columns.size()
                                ? reader.at(static_cast<size_t>(column - 1))
                                : "column " + std::to_string(column) + ": ";
  reader.fault(csv.faultLine(), where + "character " + std::to_string(csv.faultColumn()) + ": " + csvFaultText(csv.fault()));
  return headerRead && csv.skipFaultyRecord();
}
bool faulty(const CsvReader& csv) { return csv.fault() != CsvFault::kNone; }
// A row of empty values, none quoted; a JSON object's values are each given.
bool isBlankRow(const CsvReader& csv) { return csv.blankRow(); }

bool toldFault(RowReader& reader, JsonRowReader& json, bool) {
  reader.fault(json.faultLine(), "character " + std::to_string(json.faultColumn()) + ": " + json.faultText());
  return false;
}
bool faulty(const JsonRowReader& json) { return json.faulty(); }
bool isBlankRow(const JsonRowReader&) { return false; }

// The rows as the reader gives them, a header row first where the options say there is one,
// read on until `bytes` of their records are appended to records: false once they have ended.
template <class Reader>
bool readRowsOn(Reader& rows, RowReader& reader, int room, bool& headerRead, int& count, Text& records,
                std::size_t bytes) {
  ImportRows& out = reader.out;
  const ImportOptions& options = reader.options;
  const size_t length = static_cast<size_t>(reader.fields.recordLength);
  Text checkedOnly;  // where the rows are built once nothing is to be imported
  const size_t from = records.size();
  while (records.size() - from < bytes) {
    if (!rows.next()) {
      if (!faulty(rows) || !toldFault(reader, rows, headerRead)) {
        if (!headerRead) reader.fault(1, "no header row naming the fields");
        return false;
      }
      continue;
    }
    if (!headerRead) {
      headerRead = true;
      reader.mapColumns(rows.line(), rows.fields());
      if (out.faultCount > 0) return false;  // the rows cannot be read against a header that is wrong
      continue;
    }
    // Spreadsheets leave rows of empty values below their data; a value written "" is one.
    if (isBlankRow(rows)) {
      ++out.blankRows;
      continue;
    }
    const int number = options.liveRecord ? reader.numberOf(rows.line(), rows.fields()) : 0;
    if (number == 0 && count++ == room)
      reader.fault(rows.line(), "the index has room for " + counted(room, "more record") + " (" +
                                    std::to_string(kIndexLoadLimit - 1) + " in all)");
    const bool kept = out.faultCount == 0;
    Text& into = kept ? records : checkedOnly;
    if (!kept) checkedOnly.clear();
    const bool deletedAlready = number > 0 && reader.namesDeleted;
    if (number > 0 && !deletedAlready) {
      into.append(options.liveRecord(number));  // the fields not named stay as they are
    } else {
      into.append(length, ' ');  // the fields not named and the trailing blank
    }
    const std::span<char> record = std::span<char>(into).subspan(into.size() - length);
    if (!reader.convert(rows.line(), rows.fields(), record) || number < 0) continue;
    if (deletedAlready) {
      // A deleted record's row, as --export --with-deleted writes it: it stays deleted.
      if (record[0] != kDeletedMarker)
        reader.fault(rows.line(), "record " + std::to_string(number) +
                                      " is deleted, which an update cannot bring back (a row without a number adds "
                                      "it anew)");
      ++out.deletedAlready;
      into.resize(into.size() - length);
      continue;
    }
    ++out.count;
    if (options.liveRecord) out.numbers.push_back(number);
  }
  return true;
}

size_t bytesReadBy(const CsvReader& csv) { return csv.position(); }
size_t bytesReadBy(const JsonRowReader&) { return 0; }  // it has read its contents whole

}  // namespace

struct ImportReading::State {
  ImportRows out;
  RowReader reader;
  std::variant<CsvReader, JsonRowReader> rows;
  int room;
  bool headerRead;
  int count = 0;  // the rows to append read
  bool ended = false;

  State(const FieldTable& fields, const CodePage& cp, std::string_view contents, const ImportOptions& options,
        int indexRoom)
      : reader{fields, cp, options, out, exportedFieldNames(fields, cp), {}},
        rows(options.json ? std::variant<CsvReader, JsonRowReader>(std::in_place_type<JsonRowReader>, contents)
                          : std::variant<CsvReader, JsonRowReader>(std::in_place_type<CsvReader>, contents, options.format)),
        room(indexRoom),
        headerRead(!options.header) {
    if (options.header) return;
    for (int i = 1; i <= fields.count; ++i) reader.columns.push_back(i);
    reader.findSlashPlace();
  }
};

ImportReading::ImportReading(const FieldTable& fields, const CodePage& cp, std::string_view contents,
                             const ImportOptions& options, int room)
    : state_(std::make_unique<State>(fields, cp, contents, options, room)) {}

ImportReading::~ImportReading() = default;

bool ImportReading::readOn(Text& records, std::size_t bytes) {
  State& s = *state_;
  if (s.ended) return false;
  s.ended = !std::visit(
      [&](auto& rows) { return readRowsOn(rows, s.reader, s.room, s.headerRead, s.count, records, bytes); }, s.rows);
  return !s.ended;
}

const ImportRows& ImportReading::rows() const { return state_->out; }

std::size_t ImportReading::bytesRead() const {
  return std::visit([](const auto& rows) { return bytesReadBy(rows); }, state_->rows);
}

ImportRows readImportRows(const FieldTable& fields, const CodePage& cp, std::string_view contents,
                          const ImportOptions& options, int room) {
  ImportReading reading(fields, cp, contents, options, room);
  Text records;
  // The records are built in place in it.
  if (!options.json) records.reserve(rowsAtMost(contents, room) * static_cast<size_t>(fields.recordLength));
  while (reading.readOn(records, SIZE_MAX)) {
  }
  ImportRows out = reading.rows();
  if (out.faultCount > 0) {
    out.count = 0;
    out.numbers.clear();
  } else {
    out.records = std::move(records);
  }
  return out;
}

ColumnsFit importColumnsFit(const FieldTable& fields, const CodePage& cp, bool header, bool ignoreUnknown) {
  return [names = exportedFieldNames(fields, cp), header, ignoreUnknown](std::span<const std::string_view> columns) {
    if (!header) return columns.size() == names.size();
    const auto namesOne = [&](std::string_view column) {
      return std::any_of(names.begin(), names.end(), [&](const Text& name) { return namesField(name, column); });
    };
    if (ignoreUnknown) return std::any_of(columns.begin(), columns.end(), namesOne);
    return std::all_of(columns.begin(), columns.end(),
                       [&](std::string_view column) { return namesField(kDeletedColumn, column) || namesOne(column); });
  };
}

CsvFormat importFormatOf(const std::string& fileName, std::string_view contents, const ColumnsFit& fits) {
  const auto endsWith = [&](std::string_view suffix) {
    return fileName.size() >= suffix.size() && equalIgnoringCase(fileName.substr(fileName.size() - suffix.size()), suffix);
  };
  if (endsWith(".tsv") || endsWith(".tab")) return kTsv;
  const std::string_view firstLine = contents.substr(0, contents.find_first_of("\r\n"));
  if (!endsWith(".csv") && firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos)
    return kTsv;
  // Spreadsheets write ";" where "," is a decimal point: the first record says which it is.
  const auto fitsSplitOn = [&](char delimiter) {
    CsvReader first(contents, csvWith(delimiter));
    return first.next() && fits(first.fields());
  };
  return !fitsSplitOn(',') && fitsSplitOn(';') ? csvWith(';') : kCsv;
}

}  // namespace tablorix
