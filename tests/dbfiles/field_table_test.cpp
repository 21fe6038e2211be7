#include "dbfiles/field_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "control/program.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

std::string label(const Program& p, int i) { return p.fields.fields[static_cast<size_t>(i)].label; }
const FieldDef& field(const Program& p, int i) { return p.fields.fields[static_cast<size_t>(i)]; }

TEST(FieldTable, ReadsNamesWidthsStartsAndLastColumns) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile({{"LASTNAME", 20}, {"CITY", 15}}));
  loadFieldTable(h.program, salesName(h));
  const Program& p = h.program;
  ASSERT_EQ(p.fields.count, 2);
  EXPECT_EQ(label(p, 1), "LASTNAME    ");
  EXPECT_EQ(label(p, 2), "CITY        ");
  EXPECT_EQ(field(p, 1).width, 20);
  EXPECT_EQ(field(p, 2).width, 15);
  EXPECT_EQ(field(p, 1).start, 1);
  EXPECT_EQ(field(p, 2).start, 21);
  EXPECT_EQ(field(p, 1).lastColumn, 33);
  EXPECT_EQ(field(p, 2).lastColumn, 28);
  EXPECT_EQ(p.fields.recordLength, 36);
}

TEST(FieldTable, ReportsTheCountsInGreenAfterTheLoadingLine) {
  Harness h;
  DatabaseSpec db;
  db.fields = {{"LASTNAME", 20}, {"CITY", 15}};
  db.records = {{{"Smith", "Boston"}}};
  writeDatabase(h.dir.path.string(), db);
  loadFieldTable(h.program, salesName(h));
  EXPECT_EQ(h.row(6), "Loading HDR file");
  EXPECT_EQ(h.row(7), "Number of fields per record: 2");
  EXPECT_EQ(h.row(8), "Length of data records:      36");
  EXPECT_EQ(h.row(9), "Length of index records:     8");
  EXPECT_EQ(cellAt(h.screen(), 7, 1).attribute, 2);
  EXPECT_EQ(h.program.index.layout, IndexLayout::Decimal);
}

struct ItemCase {
  const char* what;
  std::string header;
  std::vector<FieldSpec> expected;  // names as the labels show them, before padding
};

TEST(FieldTable, ItemRules) {
  const std::vector<ItemCase> cases = {
      {"CRLF lines", "LASTNAME\r\n20\r\nCITY\r\n15\r\n", {{"LASTNAME", 20}, {"CITY", 15}}},
      {"bare LF lines", "LASTNAME\n20\nCITY\n15\n", {{"LASTNAME", 20}, {"CITY", 15}}},
      {"no line end after the last item", "LASTNAME\r\n20\r\nCITY\r\n15", {{"LASTNAME", 20}, {"CITY", 15}}},
      {"blanks and tabs around items", " \tLAST NAME \r\n  20\t\r\n", {{"LAST NAME", 20}}},
      {"a comma ends an item", "LASTNAME,20\r\nCITY , 15\r\n", {{"LASTNAME", 20}, {"CITY", 15}}},
      {"quotes keep a comma", "\"LAST, FIRST\",20\r\n", {{"LAST, FIRST", 20}}},
      {"quotes keep blanks", "\" CITY \"\r\n15\r\n", {{" CITY ", 15}}},
      {"text after the closing quote is dropped", "\"CITY\" x\r\n15\r\n", {{"CITY", 15}}},
      {"an empty line is an empty name", "\r\n20\r\nCITY\r\n15\r\n", {{"", 20}, {"CITY", 15}}},
      {"blank lines between items are items", "A\r\n5\r\n\r\n7\r\nB\r\n3\r\n", {{"A", 5}, {"", 7}, {"B", 3}}},
      {"blank lines after the last item are not", "A\r\n5\r\n\r\n  \r\n\n", {{"A", 5}}},
      {"code 26 ends the file", "A\r\n5\r\n\x1a" "B\r\n7\r\n", {{"A", 5}}},
      {"code 26 inside a line", "A\r\n5\x1a" "7\r\n", {{"A", 5}}},
      {"CR CR LF", "A\r\r\n5\r\r\n", {{"A", 5}}},
      {"a long name gives its first 12", "ABCDEFGHIJKLMNOP\r\n5\r\n", {{"ABCDEFGHIJKL", 5}}},
      {"a very long line", std::string(100000, 'X') + "\r\n5\r\n", {{"XXXXXXXXXXXX", 5}}},
      {"widths through numericValue",
       "A\r\n 20\r\nB\r\n12.6\r\nC\r\n12.5\r\nD\r\n12.4\r\nE\r\nabc\r\nF\r\n20abc\r\nG\r\n+7\r\nH\r\n2e1\r\n",
       {{"A", 20}, {"B", 13}, {"C", 13}, {"D", 12}, {"E", 0}, {"F", 20}, {"G", 7}, {"H", 20}}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("SALES.HDR", c.header);
    loadFieldTable(h.program, salesName(h));
    const Program& p = h.program;
    ASSERT_EQ(p.fields.count, static_cast<int>(c.expected.size())) << c.what;
    int length = 1;
    for (int i = 1; i <= p.fields.count; ++i) {
      const FieldSpec& e = c.expected[static_cast<size_t>(i - 1)];
      EXPECT_EQ(label(p, i), leftJustify(e.name, 12)) << c.what << ", field " << i;
      EXPECT_EQ(field(p, i).width, e.width) << c.what << ", field " << i;
      EXPECT_EQ(field(p, i).start, length) << c.what << ", field " << i;
      length += e.width;
    }
    EXPECT_EQ(p.fields.recordLength, length) << c.what;
  }
}

TEST(FieldTable, AFieldOfWidthZeroOccupiesNoCharacter) {
  Harness h;
  h.writeFile("SALES.HDR", "A\r\n5\r\nNOTE\r\nnone\r\nB\r\n3\r\n");
  loadFieldTable(h.program, salesName(h));
  EXPECT_EQ(field(h.program, 2).width, 0);
  EXPECT_EQ(field(h.program, 2).start, 6);
  EXPECT_EQ(field(h.program, 3).start, 6);
  EXPECT_EQ(field(h.program, 2).lastColumn, 13);
  EXPECT_EQ(h.program.fields.recordLength, 9);
}

TEST(FieldTable, TwentyTwoFieldsAreAccepted) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile(std::vector<FieldSpec>(22, {"F", 60})));
  loadFieldTable(h.program, salesName(h));
  EXPECT_EQ(h.program.fields.count, 22);
  EXPECT_EQ(h.program.fields.recordLength, 22 * 60 + 1);
  EXPECT_EQ(h.program.exitStatus, exit_status::Normal);
}

TEST(FieldTable, AnEmptyHeaderIsRefusedAfterTheCounts) {
  Harness h;
  h.writeFile("SALES.HDR", "");
  EXPECT_TRUE(refused([&] { loadFieldTable(h.program, salesName(h)); }));
  EXPECT_EQ(h.row(7), "Number of fields per record: 0");
  EXPECT_EQ(h.row(8), "Length of data records:      1");
  EXPECT_EQ(h.row(10), "Too many FIELDs, 22 maximum.");
  EXPECT_EQ(h.beeps(), 1);
  EXPECT_EQ(h.program.exitStatus, exit_status::Refused);
  // The probe has created the missing index file, which stays, empty.
  EXPECT_TRUE(h.fileExists("SALES.INX"));
  EXPECT_EQ(h.readFile("SALES.INX"), "");
}

TEST(FieldTable, ReadingStopsAtTheTwentyThirdPair) {
  Harness h;
  // The 24th pair's width is out of range: reading it would end in the error report.
  h.writeFile("SALES.HDR", headerFile(std::vector<FieldSpec>(23, {"F", 2})) + "G\r\n99999\r\n");
  EXPECT_TRUE(refused([&] { loadFieldTable(h.program, salesName(h)); }));
  EXPECT_EQ(h.program.fields.count, 23);
  EXPECT_EQ(h.row(7), "Number of fields per record: 23");
  EXPECT_EQ(h.row(8), "Length of data records:      45");
  EXPECT_EQ(h.row(10), "Too many FIELDs, 22 maximum.");
}

TEST(FieldTable, WidthsNoFieldAreaCanHoldAreRefused) {
  struct Case {
    std::string width;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"66", "Width of field 2 is 66, 0 to 65 allowed."},
      {"-1", "Width of field 2 is -1, 0 to 65 allowed."},
      {"32767", "Width of field 2 is 32767, 0 to 65 allowed."},
      {"-32768.4", "Width of field 2 is -32768, 0 to 65 allowed."},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("SALES.HDR", "A\r\n5\r\nB\r\n" + c.width + "\r\n");
    EXPECT_TRUE(refused([&] { loadFieldTable(h.program, salesName(h)); })) << c.width;
    EXPECT_EQ(h.row(10), c.message);
    EXPECT_EQ(h.beeps(), 1) << c.width;
    EXPECT_EQ(h.program.exitStatus, exit_status::Refused) << c.width;
  }
  Harness widest;
  widest.writeFile("SALES.HDR", "A\r\n65\r\nB\r\n0\r\n");
  loadFieldTable(widest.program, salesName(widest));
  EXPECT_EQ(widest.program.fields.recordLength, 66);
}

TEST(FieldTable, BadHeadersEndInTheErrorReport) {
  struct Case {
    const char* what;
    std::string header;
    std::pair<int, int> failure;
  };
  const std::vector<Case> cases = {
      {"width above 32767", "A\r\n32768\r\n", {failure_code::OutOfRange, site::HeaderWidthRange}},
      {"width below -32768", "A\r\n-32769\r\n", {failure_code::OutOfRange, site::HeaderWidthRange}},
      {"width with a large exponent", "A\r\n1e10\r\n", {failure_code::OutOfRange, site::HeaderWidthRange}},
      {"a name item without width", "A\r\n5\r\nB\r\n", {failure_code::ItemMissing, site::HeaderWidthMissing}},
      {"a name item, then blank lines", "A\r\n5\r\nB\r\n\r\n \r\n", {failure_code::ItemMissing, site::HeaderWidthMissing}},
      {"a name item and a comma", "A,", {failure_code::ItemMissing, site::HeaderWidthMissing}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("SALES.HDR", c.header);
    EXPECT_EQ(failureOf([&] { loadFieldTable(h.program, salesName(h)); }), c.failure) << c.what;
    EXPECT_FALSE(h.fileExists("SALES.INX")) << c.what;
  }
}

TEST(FieldTable, AHeaderThatCannotBeReadEndsInTheErrorReport) {
  Harness missing;
  EXPECT_EQ(failureOf([&] { loadFieldTable(missing.program, salesName(missing)); }),
            std::pair(ENOENT, site::HeaderOpen));

  Harness directory;
  std::filesystem::create_directory(directory.dir.path / "SALES.HDR");
  EXPECT_EQ(failureOf([&] { loadFieldTable(directory.program, salesName(directory)); }),
            std::pair(EISDIR, site::HeaderRead));

  Harness unreadable;
  unreadable.writeFile("SALES.HDR", headerFile({{"A", 5}}));
  chmod((unreadable.dir.path / "SALES.HDR").c_str(), 0200);
  ObeyFilePermissions obey;
  EXPECT_EQ(failureOf([&] { loadFieldTable(unreadable.program, salesName(unreadable)); }),
            std::pair(EACCES, site::HeaderOpen));
  EXPECT_EQ(unreadable.program.fields.count, 0);
}

TEST(FieldTable, AHeaderNamedInSmallLettersIsFound) {
  Harness h;
  h.writeFile("sales.hdr", headerFile({{"A", 5}}));
  loadFieldTable(h.program, salesName(h));
  EXPECT_EQ(h.program.fields.count, 1);
  // The index file the probe creates gets the program's spelling.
  EXPECT_TRUE(std::filesystem::exists(h.dir.path / "SALES.INX"));
}

TEST(FieldTable, AnotherDatabaseGetsOnlyItsOwnFields) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile({{"A", 5}, {"B", 6}, {"C", 7}}));
  h.writeFile("OTHER.HDR", headerFile({{"X", 9}}));
  loadFieldTable(h.program, salesName(h));
  closeRecordFile(h.program.index.file);
  loadFieldTable(h.program, (h.dir.path / "OTHER").string());
  EXPECT_EQ(h.program.fields.count, 1);
  EXPECT_EQ(label(h.program, 1), "X           ");
  EXPECT_EQ(h.program.fields.recordLength, 10);
}

}  // namespace
}  // namespace tablorix::testing
