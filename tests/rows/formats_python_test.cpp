// The files the program writes, read back by Python's csv and json modules, and the CSV and TSV
// files Python writes, read by the program: one more reader and writer than the program's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/program_harness.h"
#include "rows/csv.h"
#include "rows/json.h"

namespace tablorix {
namespace {

using Records = std::vector<std::vector<Text>>;

// Fields that need each of the quoting rules, and records at the edges.
const Records kRecords = {
    {"NAME", "CITY", "NOTE"},
    {"plain", "", "a,b"},
    {"a\tb", "say \"hi\"", "\""},
    {"x\r\ny", "1\n2", "3\r4"},
    {" lead", "trail ", " "},
    {"Zoë €", "☺♥ ▓", "😀"},
    {"\x01\x1F", "\\", "=1+2"},
    {""},
    {"", ""},
    {"last", ""},
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string hex(const Text& t) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string r;
  for (const unsigned char c : t) {
    r.push_back(kDigits[c >> 4]);
    r.push_back(kDigits[c & 0xF]);
  }
  return r;
}

Text unhex(const std::string& h) {
  Text t;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) t.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return t;
}

// A record as formats_check.py passes it: COUNT:HEX,HEX,...
std::string encoded(const std::vector<Text>& fields) {
  std::string line = std::to_string(fields.size()) + ":";
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + hex(fields[i]);
  return line;
}

std::vector<Text> decoded(const std::string& line) {
  const auto colon = line.find(':');
  std::vector<Text> fields;
  if (std::stoi(line.substr(0, colon)) == 0) return fields;
  for (std::size_t begin = colon + 1;;) {
    const auto comma = line.find(',', begin);
    fields.push_back(unhex(line.substr(begin, comma - begin)));
    if (comma == std::string::npos) return fields;
    begin = comma + 1;
  }
}

class PythonFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  }

  std::string path(const std::string& name) const { return (dir_.path / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Runs formats_check.py with these arguments and the records as its input; its records.
  Records python(const std::string& args, const Records& input = {}) const {
    std::string in;
    for (const auto& r : input) in += encoded(r) + "\n";
    write("python.in", in);
    const std::string command = "python3 " + quoted(TABLORIX_FORMATS_CHECK) + " " + args + " <" +
                                quoted(path("python.in")) + " >" + quoted(path("python.out")) + " 2>" +
                                quoted(path("python.err"));
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << args << ": " << read("python.err");
    Records out;
    std::stringstream lines(read("python.out"));
    for (std::string line; std::getline(lines, line);) out.push_back(decoded(line));
    return out;
  }

 private:
  testing::TempDir dir_;
};

TEST_F(PythonFormats, ReadsOurCsvAndTsvUnchanged) {
  const struct {
    const CsvFormat* format;
    const char* dialect;
  } cases[] = {{&kCsv, "csv"}, {&kTsv, "tsv"}};
  for (const auto& c : cases) {
    Text file;
    for (const auto& r : kRecords) appendCsvRecord(file, r, *c.format);
    write("ours", file);
    EXPECT_EQ(python(std::string("read ") + c.dialect + " " + quoted(path("ours"))), kRecords) << c.dialect;
  }
}

TEST_F(PythonFormats, ReadsOurCsvAfterAByteOrderMark) {
  Text file(kUtf8ByteOrderMark);
  for (const auto& r : kRecords) appendCsvRecord(file, r, kCsv);
  write("ours", file);
  EXPECT_EQ(python("read csv " + quoted(path("ours"))), kRecords);
}

TEST_F(PythonFormats, WritesCsvAndTsvWeReadUnchanged) {
  const struct {
    const CsvFormat* format;
    const char* dialect;  // csv and tsv end lines with CRLF, unix-csv with LF and quotes all
  } cases[] = {{&kCsv, "csv"}, {&kTsv, "tsv"}, {&kCsv, "unix-csv"}};
  for (const auto& c : cases) {
    python(std::string("write ") + c.dialect + " " + quoted(path("theirs")), kRecords);
    const CsvContents got = readCsv(read("theirs"), *c.format);
    EXPECT_EQ(got.fault, CsvFault::kNone) << c.dialect << " at " << got.line << ":" << got.column;
    Records fields;
    for (const auto& r : got.records) fields.push_back(r.fields);
    EXPECT_EQ(fields, kRecords) << c.dialect;
  }
}

TEST_F(PythonFormats, ParsesOurJsonArrayAndJsonLines) {
  const std::vector<Text>& names = kRecords[0];
  Records expected;
  Text array = "[\n", lines;
  for (std::size_t i = 1; i < kRecords.size(); ++i) {
    if (kRecords[i].size() != names.size()) continue;
    if (!expected.empty()) array += ",\n";
    appendJsonObject(array, names, kRecords[i]);
    appendJsonObject(lines, names, kRecords[i]);
    lines += "\n";
    std::vector<Text> flat;
    for (std::size_t f = 0; f < names.size(); ++f) flat.insert(flat.end(), {names[f], kRecords[i][f]});
    expected.push_back(flat);
  }
  array += "\n]\n";
  write("array.json", array);
  write("lines.jsonl", lines);
  EXPECT_EQ(python("json-array " + quoted(path("array.json"))), expected);
  EXPECT_EQ(python("json-lines " + quoted(path("lines.jsonl"))), expected);
}

}  // namespace
}  // namespace tablorix
