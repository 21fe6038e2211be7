/*
 * Builds JSON by appending to the caller's text, which is never cleared here; appendJsonObject
 * writes its names and values through appendJsonString.
 */
#include "rows/json.h"

#include <algorithm>

namespace tablorix {

void appendJsonString(Text& out, std::string_view utf8) {
  constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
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
