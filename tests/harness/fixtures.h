#pragma once
// Byte-exact database files built from the file formats.
#include <string>
#include <utility>
#include <vector>

#include "dbfiles/index_table.h"

namespace tablorix::testing {

struct FieldSpec {
  std::string name;
  int width;
};

// Header lines, CRLF-ended: name, width, name, width, ...
std::string headerFile(const std::vector<FieldSpec>& fields, const std::string& lineEnd = "\r\n");

// A data record: each value left-justified to its field's width, then one trailing blank.
std::string dataRecord(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values);

// The key part of an index entry for these values: two characters per field.
std::string keyPart(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values);
// Number parts: four zero-padded digits, or two bytes low byte first.
std::string decimalNumber(int n);
std::string binaryNumber(int n);
// An end marker entry of the given length: "\" then blanks.
std::string endMarker(int entryLength);

struct RecordSpec {
  std::vector<std::string> values;
  bool deleted = false;  // entry and data record both marked deleted
};

// Writes NAME.HDR, NAME.INX and NAME.DTA for the records, entry n naming data record n.
struct DatabaseSpec {
  std::string name = "SALES";
  std::vector<FieldSpec> fields;
  std::vector<RecordSpec> records;
  IndexLayout layout = IndexLayout::Decimal;
  std::string afterEndMarker;  // bytes of the index file after the end marker
};
void writeDatabase(const std::string& directory, const DatabaseSpec& db);

}  // namespace tablorix::testing
