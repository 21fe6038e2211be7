#include "rows/record_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_check.h"
#include "dbfiles/field_value.h"
#include "dbfiles/record_image.h"
#include "rows/csv.h"
#include "rows/field_scan.h"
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

// NUL bytes count as padding just like blanks, in any mix; a text of nothing else becomes empty.
std::string_view withoutTrailingBlanks(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return t;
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

// Where a row's bytes go: room made in the block for a row of plain values, and more made for
// a value that is converted.
struct RowRoom {
  OutputBlock& block;
  size_t plainRow;  // the most a row of plain values takes, with what the scans copy past them
  char* p;

  explicit RowRoom(OutputBlock& b, size_t plain) : block(b), plainRow(plain), p(b.room(plain)) {}
  void put(std::string_view text) {
    block.keep(p);
    p = block.room(text.size() + plainRow);
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  }
  // Bytes of the plain row's room: a few, of the row's frame.
  void copy(std::string_view bytes) {
    std::memcpy(p, bytes.data(), bytes.size());
    p += bytes.size();
  }
  void putNumber(long n) { p = std::to_chars(p, p + 20, n).ptr; }
  void end() { block.keep(p); }
};

}  // namespace

// Where a row takes a field from: its first byte, in the record or, for a field whose scan
// would read past the record's end, in the copy of the record's last bytes; and its width.
struct FieldPlace {
  bool inTail;
  size_t at;  // in the record, or in the copy
  int width;
};

// One row after another in the format. A field whose bytes are plain ASCII (most are) is copied
// into the output as it is looked at, sixteen bytes at a time; any other is converted and
// escaped where it needs it.
struct RowWriter {
  const FieldTable& fields;
  const CodePage& cp;
  const ExportOptions& options;
  OutputBlock block;
  std::vector<Text> names;
  // JSON: before each value ,"NAME":" (the first without its comma), one after the other, each
  // from its place in keyAt, with sixteen bytes more at the end for the moves that copy them.
  Text keys;
  std::vector<size_t> keyAt;
  // The fields of a record as long as the field table says, when each of them lies inside it
  // and is as wide as a scan takes; else none, and every value is converted.
  std::vector<FieldPlace> places;
  // The record's bytes from tailFrom on, where the scans of its last fields would read past its
  // end, copied with room for those scans after them.
  size_t tailFrom = 0;
  char tail[2 * kScannedWidthLimit + 16] = {};
  size_t plainRow = 0;
  // Each byte in UTF-8 as a value converts it, and whether those bytes hold one the format
  // escapes (an escape, or for CSV what makes it quote a field).
  struct Glyph {
    char bytes[4];
    std::uint32_t lengthAndEscaped;  // the length, and 256 when escaped: one word to look up
  };
  std::array<Glyph, 256> glyphs{};
  Text deletedColumn[2];  // --with-deleted: the last column of a live record and of a deleted one
  Text row;  // a value that is converted
  int rows = 0;
  // The two bytes the format escapes in printable ASCII (CSV quotes a field that holds its
  // delimiter or a quote, TSV escapes the backslash, JSON the quote and the backslash).
  unsigned char escapedA, escapedB;
  FieldScanner scanner{escapedA, escapedB};

  RowWriter(const FieldTable& f, const CodePage& c, const ExportOptions& o, TextOutput& output)
      : fields(f), cp(c), options(o), block(output), names(exportedFieldNames(f, c)),
        escapedA(o.format == RowFormat::Csv ? static_cast<unsigned char>(o.delimiter) : '\\'),
        escapedB(o.format == RowFormat::Tsv ? '\\' : '"') {
    for (size_t i = 0; i < names.size(); ++i) {
      keyAt.push_back(keys.size());
      keys += i == 0 ? "" : ",";
      appendJsonString(keys, names[i]);
      keys += ":\"";
    }
    keyAt.push_back(keys.size());
    keys.append(16, '\0');
    for (const bool deleted : {false, true}) {
      if (isCsv()) {
        deletedColumn[deleted] = csvFormat().delimiter;
        appendCsvField(deletedColumn[deleted], deleted ? "1" : "0", csvFormat());
      } else {
        deletedColumn[deleted] = std::string(",\"") + kDeletedColumn + "\":" + (deleted ? "true" : "false");
      }
    }
    plainRow = keys.size() + 64;  // the number, the column "deleted", the row's brackets and line end
    placeFields();
    makeGlyphs();
  }

  void makeGlyphs() {
    const CsvFormat csv = csvFormat();
    const std::string escapes = options.format == RowFormat::Tsv ? std::string("\t\n\r\\")
                                : isCsv() ? std::string{csv.delimiter, '"', '\r', '\n'}
                                          : std::string("\"\\");
    for (int b = 0; b < 256; ++b) {
      Text utf8;
      appendAsUtf8(utf8, cp, std::string_view(std::string(1, static_cast<char>(b))));
      Glyph& g = glyphs[static_cast<size_t>(b)];
      const size_t length = std::min(utf8.size(), sizeof g.bytes);
      std::memcpy(g.bytes, utf8.data(), length);
      const bool escaped = utf8.size() > sizeof g.bytes || std::any_of(utf8.begin(), utf8.end(), [&](char c) {
                             return escapes.find(c) != std::string::npos ||
                                    (!isCsv() && static_cast<unsigned char>(c) < 0x20);
                           });
      g.lengthAndEscaped = static_cast<std::uint32_t>(length) | (escaped ? 256u : 0u);
    }
  }

  void placeFields() {
    static_assert(kMaxFieldWidth <= kScannedWidthLimit);
    const auto length = static_cast<size_t>(fields.recordLength);
    tailFrom = length;
    for (int i = 1; i <= fields.count; ++i) {
      const FieldDef& field = fieldAt(fields, i);
      const auto at = static_cast<size_t>(field.start - 1);
      if (field.start < 1 || field.width < 0 || field.width > kMaxFieldWidth || at + field.width > length) {
        places.clear();
        return;
      }
      if (at + scannedBytes(field.width) > length) tailFrom = std::min(tailFrom, at);
      places.push_back({false, at, field.width});
      plainRow += scannedBytes(field.width) + 3;  // the delimiter, the quotes
    }
    if (length - tailFrom > sizeof tail - kScannedWidthLimit) {
      places.clear();
      return;
    }
    for (FieldPlace& place : places)
      if (place.at >= tailFrom) place = {true, place.at - tailFrom, place.width};
  }

  bool isCsv() const { return options.format == RowFormat::Csv || options.format == RowFormat::Tsv; }
  CsvFormat csvFormat() const {
    if (options.format == RowFormat::Tsv) return kTsv;
    return {options.delimiter, options.lineFeedOnly ? "\n" : "\r\n", FieldEscapes::Quotes};
  }

  void begin(std::string_view beforeHeader) {
    std::vector<Text> header;
    if (options.withNumbers) header.push_back(kRecordColumn);
    header.insert(header.end(), names.begin(), names.end());
    if (options.withDeleted) header.push_back(kDeletedColumn);
    row.clear();
    if (isCsv() && options.byteOrderMark) row += kUtf8ByteOrderMark;
    if (isCsv() && options.header) {
      row += beforeHeader;
      appendCsvRecord(row, header, csvFormat());
    }
    if (options.format == RowFormat::Json) row += "[";
    block.put(row);
  }

  // JSON: the key of field i + 1 at p, in moves of sixteen bytes; where it ends.
  [[gnu::always_inline]] char* putKey(char* p, size_t i) const {
    const size_t from = keyAt[i], length = keyAt[i + 1] - from;
    for (size_t at = 0; at < length; at += 16) std::memcpy(p + at, keys.data() + from + at, 16);
    return p + length;
  }

  // The values of the record, each after what goes before it (CSV's and TSV's delimiter, JSON's
  // key), as the format writes them: a plain one as it is looked at, a value with a blank first
  // quoted in CSV, JSON's in quotes; any other converted. Whether all of them are empty.
  bool putValues(RowRoom& out, std::string_view record) {
    const bool json = !isCsv(), quotesBlankFirst = options.format == RowFormat::Csv;
    const char delimiter = csvFormat().delimiter;
    bool empty = true;
    if (places.empty() || record.size() != static_cast<size_t>(fields.recordLength)) {
      for (int i = 1; i <= fields.count; ++i) {
        if (json) out.p = putKey(out.p, static_cast<size_t>(i - 1));
        if (!json && i > 1) *out.p++ = delimiter;
        empty = putValue(out, record, i) && empty;
      }
      return empty;
    }
    std::memcpy(tail, record.data() + tailFrom, record.size() - tailFrom);
    const char* const from[2] = {record.data(), tail};
    char* p = out.p;
    const FieldPlace* const place = places.data();
    const size_t count = places.size();
    for (size_t i = 0; i < count; ++i) {
      const FieldPlace& f = place[i];
      if (json) p = putKey(p, i);
      if (!json && i > 0) *p++ = delimiter;
      const char* bytes = from[f.inTail] + f.at;
      const bool quoted = quotesBlankFirst && bytes[0] == ' ';
      *p = '"';
      const FieldScan scan = scanner.scanAndCopy(bytes, f.width, p + quoted);
      if (!scan.plain) {
        out.p = p;
        empty = putValue(out, record, static_cast<int>(i + 1)) && empty;
        p = out.p;
        continue;
      }
      const bool inQuotes = quoted && scan.length != 0;  // blanks alone go in no quotes
      p += inQuotes + scan.length;
      *p = '"';
      p += inQuotes || json;
      empty = empty && scan.length == 0;
    }
    out.p = p;
    return empty;
  }

  // Field i's value converted to UTF-8 and escaped where it needs it (JSON's after its opening
  // quote, with its closing one); whether it is empty. Most such values need no escape, and
  // are written a byte's UTF-8 at a time; one that needs one is made whole first.
  bool putValue(RowRoom& out, std::string_view record, int i) {
    const std::string_view v = fieldValue(fields, record, i);
    out.block.keep(out.p);
    char* const from = out.p = out.block.room(sizeof(Glyph::bytes) * v.size() + plainRow);
    char* p = from;
    std::uint32_t escaped = 0;
    for (const char c : v) {
      const Glyph& g = glyphs[static_cast<std::uint8_t>(c)];
      std::memcpy(p, g.bytes, sizeof g.bytes);
      p += g.lengthAndEscaped & 0xFF;
      escaped |= g.lengthAndEscaped;
    }
    // CSV quotes a value with a blank at either end.
    if ((escaped & 256) != 0 || (options.format == RowFormat::Csv && p != from && (from[0] == ' ' || p[-1] == ' ')))
      return putConverted(out, v);
    if (!isCsv()) *p++ = '"';
    out.p = p;
    return v.empty();
  }

  // The value v converted and escaped as a whole; whether it is empty.
  bool putConverted(RowRoom& out, std::string_view v) {
    row.clear();
    appendAsUtf8(row, cp, v);
    if (isCsv()) {
      finishCsvField(row, 0, csvFormat());
    } else {
      finishJsonString(row, 0);
    }
    out.put(row);
    return v.empty();
  }

  void csvRow(std::string_view record, int number, bool deleted, std::string_view before) {
    const CsvFormat format = csvFormat();
    RowRoom out(block, plainRow);
    if (!before.empty()) out.put(before);
    if (options.withNumbers) {
      out.putNumber(number);
      *out.p++ = format.delimiter;
    }
    const bool empty = putValues(out, record);
    if (options.withDeleted) {
      out.copy(deletedColumn[deleted]);
    } else if (empty && !options.withNumbers) {
      out.copy(format.escapes == FieldEscapes::Quotes ? "\"\"" : "\\N");
    }
    out.copy(format.lineEnd);
    out.end();
  }

  void jsonRow(std::string_view record, int number, bool deleted, std::string_view before) {
    RowRoom out(block, plainRow);
    out.copy(options.format == RowFormat::JsonLines ? "{" : rows == 0 ? "\n{" : ",\n{");
    if (!before.empty()) out.put(before);
    // The number first, before the fields (one at least, the first without its comma).
    if (options.withNumbers) {
      out.copy(std::string("\"") + kRecordColumn + "\":");
      out.putNumber(number);
      *out.p++ = ',';
    }
    putValues(out, record);
    if (options.withDeleted) out.copy(deletedColumn[deleted]);
    *out.p++ = '}';
    if (options.format == RowFormat::JsonLines) *out.p++ = '\n';
    out.end();
  }

  void add(std::string_view record, int number, bool deleted, std::string_view before) {
    if (isCsv()) {
      csvRow(record, number, deleted, before);
    } else {
      jsonRow(record, number, deleted, before);
    }
    ++rows;
    if (block.full()) block.flush();
  }

  void end() {
    if (options.format == RowFormat::Json) block.put(rows == 0 ? "]\n" : "\n]\n");
    block.flush();
  }
};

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

RowsWriter::RowsWriter(const FieldTable& fields, const CodePage& cp, const ExportOptions& options, TextOutput& out,
                       std::string_view beforeHeader)
    : writer_(std::make_unique<RowWriter>(fields, cp, options, out)) {
  writer_->begin(beforeHeader);
}

RowsWriter::~RowsWriter() = default;

void RowsWriter::add(std::string_view record, int number, bool deleted, std::string_view before) {
  writer_->add(record, number, deleted, before);
}

int RowsWriter::end() {
  writer_->end();
  return writer_->rows;
}

ExportResult exportRecords(const Database& db, DataRecords& records, const CodePage& cp, const ExportOptions& options,
                           TextOutput& out) {
  RowsWriter writer(db.fields, cp, options, out);
  ExportResult result;
  forEachIndexedRecord(db, records, [&](const IndexedRecord& r) {
    if (r.deleted && !options.withDeleted) return;
    if (options.where != nullptr && !options.where->matches(db.fields, r.record)) return;
    writer.add(r.record, r.number, r.deleted);
    result.deleted += r.deleted ? 1 : 0;
  });
  result.rows = writer.end();
  return result;
}

}  // namespace tablorix
