#pragma once
// The records formats_check.py reads and writes: one a line, COUNT:HEX,HEX,... with each field
// the hex of its UTF-8 bytes; and the quoting of its arguments.
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tablorix::testing {

inline std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string r;
  for (const unsigned char c : bytes) {
    r.push_back(kDigits[c >> 4]);
    r.push_back(kDigits[c & 0xF]);
  }
  return r;
}

inline std::string encodedRecord(const std::vector<Text>& fields) {
  std::string line = std::to_string(fields.size()) + ":";
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + hex(fields[i]);
  return line;
}

inline std::vector<Text> decodedRecord(const std::string& line) {
  const auto colon = line.find(':');
  std::vector<Text> fields;
  if (std::stoi(line.substr(0, colon)) == 0) return fields;
  for (std::size_t begin = colon + 1;;) {
    const auto comma = line.find(',', begin);
    Text field;
    const std::string h = line.substr(begin, comma - begin);
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
      field.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    fields.push_back(field);
    if (comma == std::string::npos) return fields;
    begin = comma + 1;
  }
}

inline std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace tablorix::testing
