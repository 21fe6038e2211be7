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
#include "rows/formats_check.h"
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
    {"\\N", "C:\\t\\", "\"quoted\""},
    {""},
    {"", ""},
    {"last", ""},
};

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
    for (const auto& r : input) in += testing::encodedRecord(r) + "\n";
    write("python.in", in);
    const std::string command = "python3 " + testing::shellQuoted(TABLORIX_FORMATS_CHECK) + " " + args + " <" +
                                testing::shellQuoted(path("python.in")) + " >" + testing::shellQuoted(path("python.out")) + " 2>" +
                                testing::shellQuoted(path("python.err"));
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << args << ": " << read("python.err");
    Records out;
    std::stringstream lines(read("python.out"));
    for (std::string line; std::getline(lines, line);) out.push_back(testing::decodedRecord(line));
    return out;
  }

 private:
  testing::TempDir dir_;
};

// Python's csv module for CSV, and for TSV a reader that splits the lines on tabs as cut and
// awk do and undoes the backslashes.
TEST_F(PythonFormats, ReadsOurCsvAndTsvUnchanged) {
  const struct {
    CsvFormat format;
    const char* mode;
  } cases[] = {{kCsv, "read csv"}, {kTsv, "read-tabs"}, {csvWith('\t'), "read tsv"}};
  for (const auto& c : cases) {
    Text file;
    for (const auto& r : kRecords) appendCsvRecord(file, r, c.format);
    write("ours", file);
    EXPECT_EQ(python(std::string(c.mode) + " " + testing::shellQuoted(path("ours"))), kRecords) << c.mode;
  }
}

// A TSV record is one line of as many tab-separated fields, whatever its fields hold.
TEST_F(PythonFormats, OurTsvHasALineForEachRecordForCutAndAwk) {
  Text file;
  for (const auto& r : kRecords) appendCsvRecord(file, r, kTsv);
  write("ours.tsv", file);
  const std::string fieldCounts = "awk -F'\t' '{ print NF }' " + testing::shellQuoted(path("ours.tsv")) + " >" +
                                  testing::shellQuoted(path("awk.out"));
  ASSERT_EQ(std::system(fieldCounts.c_str()), 0);
  std::string expected;
  for (const auto& r : kRecords) expected += std::to_string(r.size()) + "\n";
  EXPECT_EQ(read("awk.out"), expected);
}

TEST_F(PythonFormats, ReadsOurCsvAfterAByteOrderMark) {
  Text file(kUtf8ByteOrderMark);
  for (const auto& r : kRecords) appendCsvRecord(file, r, kCsv);
  write("ours", file);
  EXPECT_EQ(python("read csv " + testing::shellQuoted(path("ours"))), kRecords);
}

// Tab-separated with CSV's quotes, as Python's excel-tab (and spreadsheets) write it, is read
// with tab as the delimiter of CSV.
TEST_F(PythonFormats, WritesCsvAndTsvWeReadUnchanged) {
  const struct {
    CsvFormat format;
    const char* mode;  // csv and tsv end lines with CRLF, unix-csv with LF and quotes all
  } cases[] = {{kCsv, "write csv"}, {csvWith('\t'), "write tsv"}, {kCsv, "write unix-csv"}, {kTsv, "write-tabs"}};
  for (const auto& c : cases) {
    python(std::string(c.mode) + " " + testing::shellQuoted(path("theirs")), kRecords);
    const CsvContents got = readCsv(read("theirs"), c.format);
    EXPECT_EQ(got.fault, CsvFault::kNone) << c.mode << " at " << got.line << ":" << got.column;
    Records fields;
    for (const auto& r : got.records) fields.push_back(r.fields);
    EXPECT_EQ(fields, kRecords) << c.mode;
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
  EXPECT_EQ(python("json-array " + testing::shellQuoted(path("array.json"))), expected);
  EXPECT_EQ(python("json-lines " + testing::shellQuoted(path("lines.jsonl"))), expected);
}

}  // namespace
}  // namespace tablorix
