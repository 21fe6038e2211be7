#include "rows/csv.h"

#include <algorithm>
#include <bit>

#include "common/byte_words.h"

namespace tablorix {

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

[[gnu::always_inline]] inline bool stopsField(char c, char delimiter, char escape) {
  return c == delimiter || c == escape || isLineEnd(c);
}

// The first byte from `at` on that may end a field or be its escape byte (the delimiter, the
// escape byte, a CR or an LF), or the end of s. Sixteen bytes at a time: of a block that holds a
// byte below 14 (CR and LF, but also tab, which is data in CSV), or one of the two, the first
// such byte is looked at alone. Inlined even where the program is optimised for size: it runs
// over every byte of the file.
[[gnu::always_inline]] inline std::size_t nextStop(std::string_view s, std::size_t at, char delimiter, char escape) {
  using namespace byte_words;
  while (at + kBlockBytes <= s.size()) {
    const Block b = blockAt(s.data() + at);
    const unsigned marks = markBits(static_cast<Block>(b == static_cast<unsigned char>(delimiter)) |
                                    static_cast<Block>(b == static_cast<unsigned char>(escape)) |
                                    static_cast<Block>(b <= '\r'));
    if (marks == 0) {
      at += kBlockBytes;
      continue;
    }
    at += static_cast<std::size_t>(std::countr_zero(marks));
    if (stopsField(s[at], delimiter, escape)) return at;
    ++at;
  }
  while (at < s.size() && !stopsField(s[at], delimiter, escape)) ++at;
  return at;
}

// What the backslash before c stands for in TSV; 0 for a backslash that stands for itself.
char unescaped(char c) {
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case '\\': return '\\';
    default: return 0;
  }
}

}  // namespace

CsvReader::CsvReader(std::string_view contents, const CsvFormat& format)
    : s_(contents), delimiter_(format.delimiter), escapes_(format.escapes) {
  while (!s_.empty() && s_.back() == kEndOfFileMark) s_.remove_suffix(1);
  if (s_.starts_with(kUtf8ByteOrderMark)) pos_ = lineStart_ = kUtf8ByteOrderMark.size();
}

bool CsvReader::next() {
  fieldCount_ = 0;
  unquoted_.clear();
  buffer_.clear();
  quoted_ = false;
  if (fault_ != CsvFault::kNone) return false;
  while (pos_ < s_.size() && isLineEnd(s_[pos_])) skipLineEnd();  // blank lines
  if (pos_ == s_.size()) return false;
  recordLine_ = line_;
  for (;;) {
    if (escapes_ == FieldEscapes::Backslashes) {
      readEscaped();
    } else if (!(pos_ < s_.size() && s_[pos_] == '"' ? readQuoted() : readUnquoted())) {
      return false;
    }
    if (pos_ == s_.size() || s_[pos_] != delimiter_) break;
    ++pos_;
  }
  if (pos_ < s_.size()) skipLineEnd();  // a field ends at a delimiter, a line end or the end
  for (const Unquoted& u : unquoted_) fields_[u.field] = std::string_view(buffer_).substr(u.begin, u.size);
  return true;
}

// The next field of the record; the fields' places are kept from record to record.
[[gnu::always_inline]] inline void CsvReader::addField(std::string_view field) {
  if (fieldCount_ == fields_.size()) {
    fields_.push_back(field);
  } else {
    fields_[fieldCount_] = field;
  }
  ++fieldCount_;
}

bool CsvReader::blankRow() const {
  const std::span<const std::string_view> values = fields();
  return !quoted_ && std::all_of(values.begin(), values.end(), [](std::string_view v) {
    return v.find_first_not_of(' ') == std::string_view::npos;
  });
}

// pos_ at the first byte of a line end (CRLF, LF or a lone CR): moves past it.
void CsvReader::skipLineEnd() {
  if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
  lineStart_ = pos_;
}

// Notes the fault at byte `at` of the line that begins at lineStart; returns false.
bool CsvReader::stopAt(CsvFault f, std::size_t at, int line, std::size_t lineStart) {
  const auto lineText = s_.substr(lineStart, at - lineStart);
  const auto characters =
      std::count_if(lineText.begin(), lineText.end(), [](char c) { return (c & 0xC0) != 0x80; });
  fault_ = f;
  faultLine_ = line;
  faultColumn_ = 1 + static_cast<int>(characters);
  faultField_ = static_cast<int>(fieldCount_) + 1;
  faultAt_ = at;
  return false;
}

bool CsvReader::skipFaultyRecord() {
  if (fault_ != CsvFault::kQuoteInUnquotedField && fault_ != CsvFault::kTextAfterClosingQuote) return false;
  fault_ = CsvFault::kNone;
  pos_ = faultAt_;
  while (pos_ < s_.size() && !isLineEnd(s_[pos_])) ++pos_;
  if (pos_ < s_.size()) skipLineEnd();
  return true;
}

bool CsvReader::endsField(std::size_t at) const {
  return at == s_.size() || s_[at] == delimiter_ || isLineEnd(s_[at]);
}

bool CsvReader::readUnquoted() {
  const std::size_t begin = pos_;
  const std::size_t at = nextStop(s_, pos_, delimiter_, '"');
  if (at < s_.size() && s_[at] == '"' && delimiter_ != '"')
    return stopAt(CsvFault::kQuoteInUnquotedField, at, line_, lineStart_);
  pos_ = at;
  addField(std::string_view(s_.data() + begin, pos_ - begin));
  return true;
}

bool CsvReader::readQuoted() {
  quoted_ = true;
  const std::size_t quote = pos_;  // where an unterminated value is placed
  const int quoteLine = line_;
  const std::size_t quoteLineStart = lineStart_;
  const std::size_t begin = ++pos_;
  bool doubled = false;
  for (;;) {
    if (pos_ == s_.size()) return stopAt(CsvFault::kUnterminatedQuote, quote, quoteLine, quoteLineStart);
    const char c = s_[pos_];
    if (c == '"' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
      doubled = true;
      pos_ += 2;
    } else if (c == '"') {
      break;
    } else if (isLineEnd(c)) {
      skipLineEnd();
    } else {
      ++pos_;
    }
  }
  const std::string_view inside = s_.substr(begin, pos_ - begin);
  ++pos_;  // the closing quote
  if (!endsField(pos_)) return stopAt(CsvFault::kTextAfterClosingQuote, pos_, line_, lineStart_);
  if (!doubled) {
    addField(inside);
    return true;
  }
  // Inside the quotes every quote is one of a doubled pair: the second of each goes.
  const std::size_t from = buffer_.size();
  for (std::size_t i = 0; i < inside.size(); ++i) {
    buffer_.push_back(inside[i]);
    if (inside[i] == '"') ++i;
  }
  keepUndone(from);
  return true;
}

// The field made in the buffer from `from` on is the next of the record.
void CsvReader::keepUndone(std::size_t from) {
  unquoted_.push_back({fieldCount_, from, buffer_.size() - from});
  addField({});
}

// A TSV field: up to the delimiter or the line end, its escapes undone.
void CsvReader::readEscaped() {
  const std::size_t begin = pos_;
  bool escaped = false;
  std::size_t at = pos_;
  for (;;) {
    at = nextStop(s_, at, delimiter_, '\\');
    if (at == s_.size() || s_[at] != '\\' || delimiter_ == '\\') break;
    const bool escapes = at + 1 < s_.size() && unescaped(s_[at + 1]) != 0;
    escaped = escaped || escapes;
    at += escapes ? 2 : 1;  // the escaped character is no delimiter or line end
  }
  pos_ = at;
  const std::string_view field = s_.substr(begin, pos_ - begin);
  if (field == "\\N") {
    quoted_ = true;
    addField({});
  } else if (!escaped) {
    addField(field);
  } else {
    const std::size_t from = buffer_.size();
    for (std::size_t i = 0; i < field.size(); ++i) {
      const char meant = field[i] == '\\' && i + 1 < field.size() ? unescaped(field[i + 1]) : 0;
      buffer_.push_back(meant != 0 ? meant : field[i]);
      if (meant != 0) ++i;
    }
    keepUndone(from);
  }
}

CsvContents readCsv(std::string_view contents, const CsvFormat& format) {
  CsvContents out;
  CsvReader reader(contents, format);
  while (reader.next())
    out.records.push_back({reader.line(), std::vector<Text>(reader.fields().begin(), reader.fields().end())});
  out.fault = reader.fault();
  out.line = reader.faultLine();
  out.column = reader.faultColumn();
  return out;
}

namespace {

// TSV's escape for c; nothing for a byte that stands as it is.
const char* backslashEscape(char c) {
  return c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\\' ? "\\\\" : nullptr;
}

std::size_t firstBackslashEscaped(std::string_view s) {
  using namespace byte_words;
  std::size_t at = 0;
  while (at + 8 <= s.size()) {
    const std::uint64_t w = wordAt(s.data() + at);
    if ((anyEqual(w, '\t') | anyEqual(w, '\n') | anyEqual(w, '\r') | anyEqual(w, '\\')) != 0) break;
    at += 8;
  }
  while (at < s.size() && backslashEscape(s[at]) == nullptr) ++at;
  return at;
}

bool needsQuotes(std::string_view field, char delimiter) {
  // One pass over the field for each character (memchr), rather than one search per character.
  const auto holds = [&](char c) { return field.find(c) != std::string_view::npos; };
  return holds(delimiter) || holds('"') || holds('\r') || holds('\n') || field.starts_with(' ') || field.ends_with(' ');
}

// Appends field escaped as TSV writes it, or quoted with its quotes doubled, in runs.
void appendEscaped(Text& out, std::string_view field, const CsvFormat& format) {
  if (format.escapes == FieldEscapes::Backslashes) {
    for (std::size_t stop; (stop = firstBackslashEscaped(field)) < field.size(); field.remove_prefix(stop + 1)) {
      out.append(field.substr(0, stop));
      out += backslashEscape(field[stop]);
    }
    out.append(field);
    return;
  }
  out.push_back('"');
  for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos; field.remove_prefix(quote + 1)) {
    out.append(field.substr(0, quote + 1));
    out.push_back('"');
  }
  out.append(field);
  out.push_back('"');
}

}  // namespace

void finishCsvField(Text& out, std::size_t from, const CsvFormat& format) {
  const std::string_view field = std::string_view(out).substr(from);
  const bool escaped = format.escapes == FieldEscapes::Backslashes ? firstBackslashEscaped(field) < field.size()
                                                                   : needsQuotes(field, format.delimiter);
  if (!escaped) return;
  const Text as = Text(field);
  out.resize(from);
  appendEscaped(out, as, format);
}

void appendCsvField(Text& out, std::string_view field, const CsvFormat& format) {
  const std::size_t from = out.size();
  out.append(field);
  finishCsvField(out, from, format);
}

Text csvField(std::string_view field, const CsvFormat& format) {
  Text out;
  appendCsvField(out, field, format);
  return out;
}

void appendLoneEmptyField(Text& out, const CsvFormat& format) {
  out += format.escapes == FieldEscapes::Quotes ? "\"\"" : "\\N";
}

void appendCsvRecord(Text& out, std::span<const Text> fields, const CsvFormat& format) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(format.delimiter);
    appendCsvField(out, fields[i], format);
  }
  if (!fields.empty() && std::all_of(fields.begin(), fields.end(), [](const Text& f) { return f.empty(); }))
    appendLoneEmptyField(out, format);
  out += format.lineEnd;
}

}  // namespace tablorix
