#include "harness/fixtures.h"

#include <cstdio>
#include <fstream>

namespace tablorix::testing {

std::string headerFile(const std::vector<FieldSpec>& fields, const std::string& lineEnd) {
  std::string out;
  for (const auto& f : fields) out += f.name + lineEnd + std::to_string(f.width) + lineEnd;
  return out;
}

static std::string justified(const std::string& v, int width) {
  std::string r = v.substr(0, static_cast<size_t>(width));
  r.resize(static_cast<size_t>(width), ' ');
  return r;
}

std::string dataRecord(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += justified(i < values.size() ? values[i] : "", fields[i].width);
  return out + " ";
}

std::string keyPart(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    v = v.substr(0, static_cast<size_t>(std::min(2, fields[i].width)));
    out += justified(v, 2);
  }
  return out;
}

std::string decimalNumber(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n % 10000);
  return buf;
}

std::string binaryNumber(int n) {
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}

std::string endMarker(int entryLength) { return "\\" + std::string(static_cast<size_t>(entryLength - 1), ' '); }

void writeDatabase(const std::string& directory, const DatabaseSpec& db) {
  const std::string base = directory + "/" + db.name;
  std::ofstream(base + ".HDR", std::ios::binary) << headerFile(db.fields);
  std::string index, data;
  const int count = static_cast<int>(db.fields.size());
  const int entryLength = 2 * count + (db.layout == IndexLayout::Decimal ? 4 : 2);
  int n = 0;
  for (const auto& r : db.records) {
    ++n;
    std::string record = dataRecord(db.fields, r.values);
    std::string entry = keyPart(db.fields, r.values);
    entry += db.layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n);
    if (r.deleted) {
      record = std::string(record.size(), '/');
      entry[0] = '/';
    }
    index += entry;
    data += record;
  }
  index += endMarker(entryLength) + db.afterEndMarker;
  std::ofstream(base + ".INX", std::ios::binary) << index;
  std::ofstream(base + ".DTA", std::ios::binary) << data;
}

}  // namespace tablorix::testing
