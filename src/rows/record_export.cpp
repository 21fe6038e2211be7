/*
 * Writes a database's records as CSV, TSV, a JSON array or JSON Lines. exportRecords follows the
 * index in order, turns each record it keeps into UTF-8 values with exportedValues and hands them
 * to a RowWriter, which must see begin, then the rows, then end. The writer gathers text in a
 * buffer and passes it to the output whenever it reaches kFlushSize, and once more at the end.
 */
#include "rows/record_export.h"

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_check.h"
#include "dbfiles/record_image.h"
#include "rows/csv.h"
#include "rows/json.h"

namespace tablorix {

namespace {

constexpr size_t kFlushSize = 1 << 16;

struct FormatName {
  const char* name;
  RowFormat format;
};
constexpr FormatName kFormatNames[] = {
    {"csv", RowFormat::Csv}, {"tsv", RowFormat::Tsv}, {"json", RowFormat::Json}, {"jsonl", RowFormat::JsonLines}};

// NUL bytes count as padding just like blanks, in any mix; a text of nothing else becomes empty.
std::string_view withoutTrailingBlanks(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return t;
}

// One row after another in the format, written out in pieces.
struct RowWriter {
  const ExportOptions& options;
  std::vector<Text> names;
  TextOutput& out;
  Text buffer;
  int rows = 0;

  void flush() {
    out.write(buffer);
    buffer.clear();
  }

  CsvFormat csvFormat() const { return options.format == RowFormat::Tsv ? kTsv : csvWith(options.delimiter); }

  void begin() {
    if (options.withDeleted) names.push_back(kDeletedColumn);
    if (options.format == RowFormat::Csv || options.format == RowFormat::Tsv) appendCsvRecord(buffer, names, csvFormat());
    // The extra name is for the header row alone. In JSON, names are paired with field values, and
    // row adds the deletion flag itself.
    if (options.withDeleted) names.pop_back();
    if (options.format == RowFormat::Json) buffer += "[";
  }

  void row(std::vector<Text>& values, bool deleted) {
    switch (options.format) {
      case RowFormat::Csv:
      case RowFormat::Tsv:
        if (options.withDeleted) values.push_back(deleted ? "1" : "0");
        appendCsvRecord(buffer, values, csvFormat());
        break;
      case RowFormat::Json:
      case RowFormat::JsonLines:
        // The separator goes before each object, so no comma follows the last one; with no rows
        // the whole output is "[]" and a line feed.
        if (options.format == RowFormat::Json) buffer += rows == 0 ? "\n" : ",\n";
        appendJsonObject(buffer, names, values);
        if (options.withDeleted) {
          // Reopens the object so that the flag can be a JSON boolean, where appendJsonObject
          // would write it as a string: {"A":"x"} loses its brace, then gains the flag and a new
          // one.
          buffer.pop_back();  // the object's closing brace
          buffer += std::string(",\"") + kDeletedColumn + "\":" + (deleted ? "true}" : "false}");
        }
        if (options.format == RowFormat::JsonLines) buffer += "\n";
        break;
    }
    ++rows;
    if (buffer.size() >= kFlushSize) flush();
  }

  void end() {
    if (options.format == RowFormat::Json) buffer += rows == 0 ? "]\n" : "\n]\n";
    flush();
  }
};

}  // namespace

std::optional<RowFormat> rowFormatNamed(std::string_view name) {
  for (const FormatName& f : kFormatNames)
    if (equalIgnoringCase(name, f.name)) return f.format;
  return std::nullopt;
}

std::string rowFormatNames() {
  std::string names;
  for (const FormatName& f : kFormatNames) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

std::vector<Text> exportedFieldNames(const FieldTable& fields, const CodePage& cp) {
  std::vector<Text> names;
  for (int i = 1; i <= fields.count; ++i) names.push_back(toUtf8(cp, Text(withoutTrailingBlanks(fieldAt(fields, i).label))));
  return names;
}

void exportedValues(const FieldTable& fields, const CodePage& cp, std::string_view record, std::vector<Text>& values) {
  // Also drops the deletion flag that RowWriter::row may have appended to the same vector for the
  // previous record.
  values.resize(static_cast<size_t>(fields.count));
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    Text& value = values[static_cast<size_t>(i - 1)];
    value.clear();
    // start is 1-based: a field with start 4 and width 3 takes the bytes at offsets 3 to 5.
    appendAsUtf8(value, cp, withoutTrailingBlanks(record.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width))));
  }
}

ExportResult exportRecords(const Database& db, std::string_view data, const CodePage& cp, const ExportOptions& options,
                           TextOutput& out) {
  RowWriter writer{options, exportedFieldNames(db.fields, cp), out, {}, 0};
  writer.begin();
  ExportResult result;
  std::vector<Text> values;
  Text padded;
  const int length = db.fields.recordLength;
  for (int p = 1; p < db.index.endPos; ++p) {
    const std::string_view e = entryAt(db.index, p);
    int n = 0;
    try {
      n = entryRecordNumber(db.index, e);
    } catch (const Failure&) {
      n = -1;  // a number part out of range names no record either
    }
    if (n < 1) continue;  // no record: the editor passes over number 0 too
    const std::string_view record = recordIn(data, n, length, padded);
    // Either mark is enough: the one in the index entry or the one in the record itself.
    const bool deleted = isDeleted(e) || isDeletedRecord(record);
    if (deleted && !options.withDeleted) continue;
    exportedValues(db.fields, cp, record, values);
    writer.row(values, deleted);
    // Counted after the skip above, so this is the number of deleted records written, which rows
    // includes, and stays 0 without withDeleted.
    result.deleted += deleted ? 1 : 0;
  }
  writer.end();
  result.rows = writer.rows;
  return result;
}

}  // namespace tablorix
