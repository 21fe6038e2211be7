/*
 * Reads a whole JSON text while the reader is constructed, then hands its rows out one by one.
 * Parser walks the bytes with a single offset and throws JsonStop at the first thing it cannot
 * accept; the constructor catches that and keeps it as a line, a column and a text. parse()
 * gathers the keys and, for each object, pairs of column and value, so the header is complete
 * before next() is first called. Objects finished before a fault stay in rows_ and are still
 * delivered, after which next() returns false and faulty() tells the two endings apart.
 */
#include "rows/json_rows.h"

#include <optional>

#include "common/case_folding.h"
#include "common/text.h"
#include "common/utf8.h"
#include "rows/csv.h"

namespace tablorix {

namespace {

std::string_view withoutByteOrderMark(std::string_view s) {
  if (s.starts_with(kUtf8ByteOrderMark)) s.remove_prefix(kUtf8ByteOrderMark.size());
  return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What stops the parse: where, and why.
struct JsonStop {
  // A byte offset into the text without its byte-order mark, which the constructor turns into line
  // and column.
  std::size_t at;
  std::string why;
};

// A JSON text read front to back.
struct Parser {
  std::string_view s;
  std::size_t at = 0;

  // The fault is placed at the current offset, so a caller that wants an earlier place reported
  // moves `at` back first.
  [[noreturn]] void stop(std::string why) const { throw JsonStop{at, std::move(why)}; }
  [[noreturn]] void expected(const char* what) const {
    stop(at < s.size() ? std::string(what) + " expected" : std::string(what) + " expected, not the end of the file");
  }

  void skipBlanks() {
    while (at < s.size() && isBlank(s[at])) ++at;
  }
  // Blanks are passed over even when c does not follow, so after a false return `at` stands on the
  // next character that counts, or at the end.
  bool take(char c) {
    skipBlanks();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }

  // The offset moves on with each digit read, so a fault points at the first character that is
  // none. Setting bit 0x20 folds A-F onto a-f; the digits 00e9 give 14 * 16 + 9 = 233.
  unsigned hexDigits() {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i, ++at) {
      const char c = at < s.size() ? s[at] : '\0';
      const int d = isDigit(c) ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      if (d < 0) stop("four hexadecimal digits expected after \\u");
      v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
  }

  // At a quote: the string's text.
  Text string() {
    Text out;
    // Kept so that a string without an end is reported where it opens, not at the end of the file.
    const std::size_t quote = at++;
    for (;;) {
      if (at >= s.size()) {
        at = quote;
        stop("a string runs to the end of the file");
      }
      const char c = s[at];
      if (c == '"') {
        ++at;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) stop("a control character inside a string (\\n, \\t and the like stand for them)");
      if (c != '\\') {
        out += c;
        ++at;
        continue;
      }
      const char e = at + 1 < s.size() ? s[at + 1] : '\0';
      at += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const std::size_t escape = at - 2;
          char32_t u = hexDigits();
          if (u >= 0xD800 && u <= 0xDBFF && s.substr(at).starts_with("\\u")) {
            const std::size_t low = at;
            at += 2;
            const char32_t second = hexDigits();
            if (second >= 0xDC00 && second <= 0xDFFF) {
              u = 0x10000 + ((u - 0xD800) << 10) + (second - 0xDC00);
            } else {
              at = low;  // a lone high surrogate, then another escape
            }
          }
          if (u >= 0xD800 && u <= 0xDFFF) {  // stands for nothing: no character is stored for it
            at = escape;
            stop(Text(s.substr(escape, 6)) + " is no character: half of a surrogate pair, without the other half");
          }
          appendUtf8(out, u);
          break;
        }
        // Back to the backslash, so that the fault points at the escape; a backslash as the last
        // byte of the file ends up here too, with e as code 0.
        default: at -= 2; stop("\\" + printableText(std::string(1, e)) + " is no escape of JSON");
      }
    }
  }

  // A number as it is written, checked against JSON's form.
  Text number() {
    const std::size_t from = at;
    if (at < s.size() && s[at] == '-') ++at;
    const auto digits = [&] {
      const std::size_t first = at;
      while (at < s.size() && isDigit(s[at])) ++at;
      if (at == first) stop("a digit expected in a number");
    };
    // A leading zero stands alone: of 012 just the 0 is taken, and the caller then stops at the 1,
    // where it wants a comma or a brace.
    if (at < s.size() && s[at] == '0') {
      ++at;
    } else {
      digits();
    }
    if (at < s.size() && s[at] == '.') {
      ++at;
      digits();
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
      digits();
    }
    return Text(s.substr(from, at - from));
  }

  // What follows the word is not looked at here; in `truex` the x is left for the caller, which
  // finds neither comma nor brace.
  bool word(std::string_view w) {
    if (!s.substr(at).starts_with(w)) return false;
    at += w.size();
    return true;
  }

  // A value of an object's member: its text; an object or array is refused, naming the key.
  Text value(const Text& key) {
    skipBlanks();
    if (at >= s.size()) expected("a value");
    const char c = s[at];
    if (c == '"') return string();
    if (c == '-' || isDigit(c)) return number();
    if (word("true")) return "true";
    if (word("false")) return "false";
    // The member still counts as given, with an empty text, unlike a key the object lacks, for
    // which no value is stored.
    if (word("null")) return {};
    if (c == '{' || c == '[')
      stop("the value of \"" + printableText(key, 40) + "\" is " + (c == '{' ? "an object" : "an array") +
           ", which a field cannot hold");
    expected("a value");
  }
};

}  // namespace

bool looksLikeJson(std::string_view contents) {
  const std::string_view s = withoutByteOrderMark(contents);
  for (const char c : s)
    if (!isBlank(c)) return c == '[' || c == '{';
  return false;
}

JsonRowReader::JsonRowReader(std::string_view contents) {
  const std::string_view s = withoutByteOrderMark(contents);
  try {
    parse(s);
  } catch (const JsonStop& stop) {
    // The place as a line and a character of it, counted in UTF-8 characters.
    const std::string_view before = s.substr(0, stop.at);
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    faultLine_ = 1;
    for (const char c : before) faultLine_ += c == '\n' ? 1 : 0;
    faultColumn_ = static_cast<int>(utf8Length(before.substr(lineStart))) + 1;
    faultText_ = stop.why;
  }
}

void JsonRowReader::parse(std::string_view s) {
  Parser p{s};
  int line = 1;
  std::size_t counted = 0;  // the line of the bytes before it is known
  // Counts on from where the last call ended, so the text is gone over once for all rows; the
  // offsets asked for must not fall.
  const auto lineAt = [&](std::size_t at) {
    for (; counted < at; ++counted) line += s[counted] == '\n' ? 1 : 0;
    return line;
  };
  // Without the bracket the text is a run of objects with no commas between them, and its end is a
  // proper end; a text of blanks alone then gives no rows and no fault.
  const bool array = p.take('[');
  bool first = true;
  for (;;) {
    p.skipBlanks();
    if (array && first && p.take(']')) break;
    if (array && !first) {
      if (p.take(']')) break;
      if (!p.take(',')) p.expected("\",\" or \"]\"");
      p.skipBlanks();
      // Checked here so that a comma before the closing bracket gets a message of its own.
      if (p.at < s.size() && s[p.at] == ']') p.stop("a value expected after the comma");
    }
    if (!array && p.at >= s.size()) break;
    if (p.at >= s.size()) p.expected("an object");
    if (s[p.at] != '{') p.stop(array ? "an element of the array is no object" : "an object expected, one to a line");
    first = false;
    Row row;
    row.line = lineAt(p.at);
    ++p.at;
    if (!p.take('}')) {
      for (;;) {
        p.skipBlanks();
        if (p.at >= s.size() || s[p.at] != '"') p.expected("a key in quotes");
        const std::size_t keyAt = p.at;
        Text key = p.string();
        if (!p.take(':')) p.expected("\":\"");
        Text v = p.value(key);
        // A search that finds nothing ends at keys_.size(), which is the index the new key gets.
        std::size_t column = 0;
        // Keys that would name one field (Name in one object, NAME in another) are one column.
        while (column < keys_.size() && !sameFolded(trimBlanks(keys_[column]), trimBlanks(key))) ++column;
        if (column == keys_.size()) keys_.push_back(key);
        // Compared by column, not by spelling, so Name and NAME in one object are also a key given
        // twice.
        for (const auto& [c, _] : row.values)
          if (c == column) {
            p.at = keyAt;
            p.stop("the key \"" + printableText(key, 40) + "\" is given twice");
          }
        row.values.emplace_back(column, std::move(v));
        if (p.take('}')) break;
        if (!p.take(',')) p.expected("\",\" or \"}\"");
      }
    }
    // Reached by finished objects alone; one that a fault breaks off adds no row, though its keys
    // may already be in the header.
    rows_.push_back(std::move(row));
  }
  if (array) {
    p.skipBlanks();
    if (p.at < s.size()) p.stop("text after the array's closing \"]\"");
  }
}

// With two rows, next_ runs 0 for the header, 1 and 2 for the rows, and at 3 the answer is false.
// The fields are views into keys_ and rows_, which stay unchanged once the constructor is done.
bool JsonRowReader::next() {
  if (next_ == 0) {
    ++next_;
    line_ = 1;
    fields_.assign(keys_.begin(), keys_.end());
    return true;
  }
  if (next_ > rows_.size()) return false;
  const Row& row = rows_[next_++ - 1];
  line_ = row.line;
  fields_.assign(keys_.size(), std::string_view());
  for (const auto& [column, value] : row.values) fields_[column] = value;
  return true;
}

}  // namespace tablorix
