#include "rows/record_export.h"

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_check.h"
#include "dbfiles/record_image.h"
#include "rows/csv.h"
#include "rows/indexed_records.h"
#include "rows/json.h"
#include "rows/selection.h"

namespace tablorix {

namespace {

constexpr size_t kFlushSize = 1 << 16;

struct FormatName {
  const char* name;
  RowFormat format;
};
constexpr FormatName kFormatNames[] = {
    {"csv", RowFormat::Csv}, {"tsv", RowFormat::Tsv}, {"json", RowFormat::Json}, {"jsonl", RowFormat::JsonLines}};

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
    if (options.format == RowFormat::Csv || options.format == RowFormat::Tsv) {
      std::vector<Text> header;
      if (options.withNumbers) header.push_back(kRecordColumn);
      header.insert(header.end(), names.begin(), names.end());
      if (options.withDeleted) header.push_back(kDeletedColumn);
      appendCsvRecord(buffer, header, csvFormat());
    }
    if (options.format == RowFormat::Json) buffer += "[";
  }

  // values: the record's number first where the rows have one, then the fields.
  void row(std::vector<Text>& values, int number, bool deleted) {
    switch (options.format) {
      case RowFormat::Csv:
      case RowFormat::Tsv:
        if (options.withNumbers) values.insert(values.begin(), std::to_string(number));
        if (options.withDeleted) values.push_back(deleted ? "1" : "0");
        appendCsvRecord(buffer, values, csvFormat());
        break;
      case RowFormat::Json:
      case RowFormat::JsonLines:
        if (options.format == RowFormat::Json) buffer += rows == 0 ? "\n" : ",\n";
        const size_t object = buffer.size();
        appendJsonObject(buffer, names, values);
        if (options.withNumbers)  // the object's first member, before the fields (one at least)
          buffer.replace(object, 1, std::string("{\"") + kRecordColumn + "\":" + std::to_string(number) + ",");
        if (options.withDeleted) {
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
  values.resize(static_cast<size_t>(fields.count));
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    Text& value = values[static_cast<size_t>(i - 1)];
    value.clear();
    appendAsUtf8(value, cp, withoutTrailingBlanks(record.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width))));
  }
}

ExportResult exportRecords(const Database& db, std::string_view data, const CodePage& cp, const ExportOptions& options,
                           TextOutput& out) {
  RowWriter writer{options, exportedFieldNames(db.fields, cp), out, {}, 0};
  writer.begin();
  ExportResult result;
  std::vector<Text> values;
  forEachIndexedRecord(db, data, [&](const IndexedRecord& r) {
    if (r.deleted && !options.withDeleted) return;
    if (options.where != nullptr && !options.where->matches(db.fields, r.record)) return;
    exportedValues(db.fields, cp, r.record, values);
    writer.row(values, r.number, r.deleted);
    result.deleted += r.deleted ? 1 : 0;
  });
  writer.end();
  result.rows = writer.rows;
  return result;
}

}  // namespace tablorix
