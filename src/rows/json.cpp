#include "rows/json.h"

#include <algorithm>

#include "common/byte_words.h"

namespace tablorix {

namespace {

bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Where the first byte from `from` on stands that a JSON string escapes; utf8.size() for none.
// Eight bytes at a time up to the word that holds one.
std::size_t firstEscaped(std::string_view utf8, std::size_t from) {
  using namespace byte_words;
  std::size_t at = from;
  while (at + 8 <= utf8.size()) {
    const std::uint64_t w = wordAt(utf8.data() + at);
    if ((anyEqual(w, '"') | anyEqual(w, '\\') | anyBelow(w, 0x20)) != 0) break;
    at += 8;
  }
  while (at < utf8.size() && !needsEscape(static_cast<unsigned char>(utf8[at]))) ++at;
  return at;
}

// Appends utf8 with its escapes, the runs between them as they stand.
void appendEscaped(Text& out, std::string_view utf8) {
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t stop = firstEscaped(utf8, i);
    out.append(utf8.substr(i, stop - i));
    if (stop == utf8.size()) break;
    const char c = utf8[stop];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    i = stop + 1;
  }
}

}  // namespace

void appendJsonString(Text& out, std::string_view utf8) {
  out.push_back('"');
  appendEscaped(out, utf8);
  out.push_back('"');
}

void finishJsonString(Text& out, std::size_t from) {
  const std::size_t stop = firstEscaped(out, from);
  if (stop < out.size()) {
    const Text rest = out.substr(stop);
    out.resize(stop);
    appendEscaped(out, rest);
  }
  out.push_back('"');
}

void appendJsonObject(Text& out, std::span<const Text> names, std::span<const Text> values) {
  out.push_back('{');
  // Names or values without a partner are left out.
  for (std::size_t i = 0; i < std::min(names.size(), values.size()); ++i) {
    if (i > 0) out.push_back(',');
    appendJsonString(out, names[i]);
    out.push_back(':');
    appendJsonString(out, values[i]);
  }
  out.push_back('}');
}

}  // namespace tablorix
