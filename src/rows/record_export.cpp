#include "rows/record_export.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_check.h"
#include "dbfiles/field_value.h"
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

// Sixteen bytes at once, in the vector registers every 64-bit processor has.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Lanes set where a byte of the sixteen at p is no printable ASCII, or is a or b.
[[gnu::always_inline]] inline Bytes16 otherThanPlain(const char* p, unsigned char a, unsigned char b) {
  Bytes16 x;
  std::memcpy(&x, p, sizeof x);
  return reinterpret_cast<Bytes16>((x < 0x20) | (x > 0x7E) | (x == a) | (x == b));
}

// Whether the bytes are all printable ASCII, the same in UTF-8 as in every code page, and none
// of them a or b: sixteen at a time, the last sixteen overlapping those before.
bool plainAsciiWithout(std::string_view v, unsigned char a, unsigned char b) {
  if (v.size() < sizeof(Bytes16)) {
    for (const char ch : v) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c > 0x7E || c == a || c == b) return false;
    }
    return true;
  }
  Bytes16 found = otherThanPlain(v.data() + v.size() - sizeof(Bytes16), a, b);
  for (size_t at = 0; at + sizeof(Bytes16) <= v.size(); at += sizeof(Bytes16)) found |= otherThanPlain(v.data() + at, a, b);
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// n bytes from from to to, in moves of sixteen, eight, four and one, the last of each overlapping
// those before: a field's value is short, and optimised for size a copy of a length not known
// before is a string move, which costs some dozens of cycles to start for each one.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, size_t n) {
  const auto move = [&](size_t at, auto width) { std::memcpy(to + at, from + at, decltype(width)::value); };
  if (n >= 16) {
    for (size_t at = 0; at + 16 < n; at += 16) move(at, std::integral_constant<size_t, 16>{});
    move(n - 16, std::integral_constant<size_t, 16>{});
  } else if (n >= 8) {
    move(0, std::integral_constant<size_t, 8>{});
    move(n - 8, std::integral_constant<size_t, 8>{});
  } else if (n >= 4) {
    move(0, std::integral_constant<size_t, 4>{});
    move(n - 4, std::integral_constant<size_t, 4>{});
  } else {
    for (size_t at = 0; at < n; ++at) to[at] = from[at];
  }
}

// Bytes gathered to be written in large blocks: room is made at the end for what is to come,
// and the block goes out whole when it is full and at the end.
class OutputBlock {
 public:
  explicit OutputBlock(TextOutput& out) : out_(out), bytes_(new char[capacity_]) {}

  // Room for n bytes at the end, to be filled and then kept with keep().
  char* room(size_t n) {
    if (used_ + n > capacity_) flush();
    if (n > capacity_) {
      capacity_ = n;
      bytes_.reset(new char[capacity_]);
    }
    return bytes_.get() + used_;
  }
  void keep(const char* end) { used_ = static_cast<size_t>(end - bytes_.get()); }

  void put(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    keep(at + text.size());
  }

  bool full() const { return used_ >= kFlushSize; }
  void flush() {
    out_.write({bytes_.get(), used_});
    used_ = 0;
  }

 private:
  TextOutput& out_;
  size_t capacity_ = 2 * kFlushSize;
  std::unique_ptr<char[]> bytes_;
  size_t used_ = 0;
};

// One row after another in the format. The values of a record of plain ASCII alone (most are)
// are copied into the output as they stand; those of any other record converted one by one,
// escaped in place where they need it.
struct RowWriter {
  const FieldTable& fields;
  const CodePage& cp;
  const ExportOptions& options;
  OutputBlock block;
  std::vector<Text> names;
  std::vector<Text> jsonKeys;  // JSON: before each value, ,"NAME": (the first without its comma)
  size_t jsonKeysLength = 0;   // their bytes together
  Text row;                    // a row that is not plain, made before it is written
  int rows = 0;
  // The two bytes the format escapes in printable ASCII (CSV quotes a field that holds its
  // delimiter or a quote, TSV escapes the backslash, JSON the quote and the backslash).
  unsigned char escapedA, escapedB;

  RowWriter(const FieldTable& f, const CodePage& c, const ExportOptions& o, TextOutput& output)
      : fields(f), cp(c), options(o), block(output), names(exportedFieldNames(f, c)),
        escapedA(o.format == RowFormat::Csv ? static_cast<unsigned char>(o.delimiter) : '\\'),
        escapedB(o.format == RowFormat::Tsv ? '\\' : '"') {
    for (size_t i = 0; i < names.size(); ++i) {
      Text key = i == 0 ? "" : ",";
      appendJsonString(key, names[i]);
      jsonKeys.push_back(key + ":");
      jsonKeysLength += jsonKeys.back().size();
    }
  }

  bool isCsv() const { return options.format == RowFormat::Csv || options.format == RowFormat::Tsv; }
  CsvFormat csvFormat() const {
    if (options.format == RowFormat::Tsv) return kTsv;
    return {options.delimiter, options.lineFeedOnly ? "\n" : "\r\n", FieldEscapes::Quotes};
  }

  void begin() {
    std::vector<Text> header;
    if (options.withNumbers) header.push_back(kRecordColumn);
    header.insert(header.end(), names.begin(), names.end());
    if (options.withDeleted) header.push_back(kDeletedColumn);
    row.clear();
    if (isCsv() && options.byteOrderMark) row += kUtf8ByteOrderMark;
    if (isCsv() && options.header) appendCsvRecord(row, header, csvFormat());
    if (options.format == RowFormat::Json) row += "[";
    block.put(row);
  }

  // Appends the field's value to row: as it stands when it holds nothing the format escapes and
  // begins with no blank (which CSV quotes), and then true; else converted to UTF-8 from `from`
  // on, to be finished in place, and false.
  bool appendedAsItStands(std::string_view record, int field, size_t& from) {
    const std::string_view v = fieldValue(fields, record, field);
    from = row.size();
    if (plainAsciiWithout(v, escapedA, escapedB) && !v.starts_with(' ')) {
      row.append(v);
      return true;
    }
    appendAsUtf8(row, cp, v);
    return false;
  }

  // The values of a plain record, copied into room made for them once: CSV's and TSV's between
  // delimiters, a value with a blank first quoted in CSV; JSON's in quotes after their names.
  // Whether all of them are empty.
  bool putPlainValues(std::string_view record) {
    const bool json = !isCsv();
    const char delimiter = csvFormat().delimiter;
    char* const start = block.room(record.size() + static_cast<size_t>(fields.count) * 3 + (json ? jsonKeysLength : 0));
    char* p = start;
    const auto copy = [&p](std::string_view v) {
      copyShort(p, v.data(), v.size());
      p += v.size();
    };
    bool empty = true;
    for (int i = 1; i <= fields.count; ++i) {
      const std::string_view v = fieldValue(fields, record, i);
      const bool quoted = json || (options.format == RowFormat::Csv && !v.empty() && v[0] == ' ');
      if (json) copy(jsonKeys[static_cast<size_t>(i - 1)]);
      if (!json && i > 1) *p++ = delimiter;
      if (quoted) *p++ = '"';
      copy(v);
      if (quoted) *p++ = '"';
      empty = empty && v.empty();
    }
    block.keep(p);
    return empty;
  }

  void csvRow(std::string_view record, int number, bool deleted) {
    const CsvFormat format = csvFormat();
    bool empty = true;
    if (options.withNumbers) block.put(std::to_string(number) + format.delimiter);
    row.clear();
    if (plainAsciiWithout(record, escapedA, escapedB)) {
      empty = putPlainValues(record);
    } else {
      for (int i = 1; i <= fields.count; ++i) {
        if (i > 1) row.push_back(format.delimiter);
        size_t from = 0;
        if (!appendedAsItStands(record, i, from)) finishCsvField(row, from, format);
      }
      empty = row.size() == static_cast<size_t>(fields.count - 1);  // the delimiters alone
    }
    if (options.withDeleted) {
      row.push_back(format.delimiter);
      appendCsvField(row, deleted ? "1" : "0", format);
    } else if (empty && !options.withNumbers) {
      appendLoneEmptyField(row, format);
    }
    row += format.lineEnd;
    block.put(row);
  }

  void jsonRow(std::string_view record, int number, bool deleted) {
    block.put(options.format == RowFormat::JsonLines ? "{" : rows == 0 ? "\n{" : ",\n{");
    // The number first, before the fields (one at least, the first without its comma).
    if (options.withNumbers) block.put(std::string("\"") + kRecordColumn + "\":" + std::to_string(number) + ",");
    row.clear();
    if (plainAsciiWithout(record, escapedA, escapedB)) {
      putPlainValues(record);
    } else {
      for (int i = 1; i <= fields.count; ++i) {
        row += jsonKeys[static_cast<size_t>(i - 1)];
        row.push_back('"');
        size_t from = 0;
        if (appendedAsItStands(record, i, from)) {
          row.push_back('"');
        } else {
          finishJsonString(row, from);
        }
      }
    }
    if (options.withDeleted) row += std::string(",\"") + kDeletedColumn + "\":" + (deleted ? "true" : "false");
    row.push_back('}');
    if (options.format == RowFormat::JsonLines) row += "\n";
    block.put(row);
  }

  void add(std::string_view record, int number, bool deleted) {
    if (isCsv()) {
      csvRow(record, number, deleted);
    } else {
      jsonRow(record, number, deleted);
    }
    ++rows;
    if (block.full()) block.flush();
  }

  void end() {
    if (options.format == RowFormat::Json) block.put(rows == 0 ? "]\n" : "\n]\n");
    block.flush();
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
    Text& value = values[static_cast<size_t>(i - 1)];
    value.clear();
    appendAsUtf8(value, cp, fieldValue(fields, record, i));
  }
}

ExportResult exportRecords(const Database& db, DataRecords& records, const CodePage& cp, const ExportOptions& options,
                           TextOutput& out) {
  RowWriter writer(db.fields, cp, options, out);
  writer.begin();
  ExportResult result;
  forEachIndexedRecord(db, records, [&](const IndexedRecord& r) {
    if (r.deleted && !options.withDeleted) return;
    if (options.where != nullptr && !options.where->matches(db.fields, r.record)) return;
    writer.add(r.record, r.number, r.deleted);
    result.deleted += r.deleted ? 1 : 0;
  });
  writer.end();
  result.rows = writer.rows;
  return result;
}

}  // namespace tablorix
