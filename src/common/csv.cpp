#include "common/csv.h"

#include <algorithm>

namespace tablorix {

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Where a fault lies, or kNone.
struct FaultAt {
  CsvFault fault = CsvFault::kNone;
  int line = 0;
  int column = 0;
};

// Reads one file's records; `pos_` moves through the contents, `lineStart_` is where the line
// holding `pos_` begins, for the columns of faults.
class CsvParser {
 public:
  CsvParser(std::string_view s, char delimiter) : s_(s), delimiter_(delimiter) {
    if (s_.starts_with(kUtf8ByteOrderMark)) pos_ = lineStart_ = kUtf8ByteOrderMark.size();
  }

  CsvContents records() {
    CsvContents out;
    while (pos_ < s_.size()) {
      if (isLineEnd(s_[pos_])) {  // a blank line
        skipLineEnd();
        continue;
      }
      CsvRecord record{line_, {}};
      for (;;) {
        record.fields.emplace_back();
        const FaultAt f = readField(record.fields.back());
        if (f.fault != CsvFault::kNone) {
          out.fault = f.fault;
          out.line = f.line;
          out.column = f.column;
          return out;
        }
        if (pos_ == s_.size() || s_[pos_] != delimiter_) break;
        ++pos_;
      }
      if (pos_ < s_.size()) skipLineEnd();  // a field ends at a delimiter, a line end or the end
      out.records.push_back(std::move(record));
    }
    return out;
  }

 private:
  // pos_ at the first byte of a line end (CRLF, LF or a lone CR): moves past it.
  void skipLineEnd() {
    if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    lineStart_ = pos_;
  }

  FaultAt faultAt(CsvFault f, std::size_t at) const {
    const auto lineText = s_.substr(lineStart_, at - lineStart_);
    const auto characters = std::count_if(lineText.begin(), lineText.end(),
                                          [](char c) { return (c & 0xC0) != 0x80; });
    return {f, line_, 1 + static_cast<int>(characters)};
  }

  bool endsField(std::size_t at) const {
    return at == s_.size() || s_[at] == delimiter_ || isLineEnd(s_[at]);
  }

  FaultAt readField(Text& field) { return s_[pos_] == '"' ? readQuoted(field) : readUnquoted(field); }

  FaultAt readUnquoted(Text& field) {
    const std::size_t begin = pos_;
    for (; !endsField(pos_); ++pos_)
      if (s_[pos_] == '"') return faultAt(CsvFault::kQuoteInUnquotedField, pos_);
    field.assign(s_.substr(begin, pos_ - begin));
    return {};
  }

  FaultAt readQuoted(Text& field) {
    const FaultAt unterminated = faultAt(CsvFault::kUnterminatedQuote, pos_);
    ++pos_;
    for (;;) {
      if (pos_ == s_.size()) return unterminated;
      const char c = s_[pos_];
      if (c == '"' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
        field.push_back('"');
        pos_ += 2;
      } else if (c == '"') {
        ++pos_;
        break;
      } else if (isLineEnd(c)) {
        const std::size_t begin = pos_;
        skipLineEnd();
        field.append(s_.substr(begin, pos_ - begin));
      } else {
        field.push_back(c);
        ++pos_;
      }
    }
    if (!endsField(pos_)) return faultAt(CsvFault::kTextAfterClosingQuote, pos_);
    return {};
  }

  std::string_view s_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  int line_ = 1;
};

}  // namespace

CsvContents readCsv(std::string_view contents, const CsvFormat& format) {
  return CsvParser(contents, format.delimiter).records();
}

Text csvField(std::string_view field, const CsvFormat& format) {
  // One pass over the field for each character (memchr), rather than one search per character.
  const auto holds = [&](char c) { return field.find(c) != std::string_view::npos; };
  const bool quoted = holds(format.delimiter) || holds('"') || holds('\r') || holds('\n') ||
                      field.starts_with(' ') || field.ends_with(' ');
  if (!quoted) return Text(field);
  Text out = "\"";
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

void appendCsvRecord(Text& out, std::span<const Text> fields, const CsvFormat& format) {
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"";  // not a blank line, which is no record
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.push_back(format.delimiter);
      out += csvField(fields[i], format);
    }
  }
  out += format.lineEnd;
}

}  // namespace tablorix
