/*
 * Checks how a header file of alternating name and width items becomes a field table. Most tests
 * put header text into a directory of their own, read it back with readFieldTable and compare
 * labels, widths, starts and the record length. Reading and judging are separate steps: a table
 * with too many fields or an unusable width is still returned, and hasAcceptedFieldCount and
 * firstBadWidth decide on it afterwards. Headers that cannot be turned into a table at all end in
 * a Failure with a code and a site.
 */
#include "dbfiles/field_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The file name is fixed, so a second call on the same directory replaces the first header; the
// loops below make a new FileDir for each case.
FieldTable readHeader(const FileDir& d, const std::string& header) {
  d.write("SALES.HDR", header);
  return readFieldTable(d.path("SALES.HDR"), systemFileCalls());
}

// A start is 1 plus the widths before it, so CITY begins at 1 + 20 = 21. The record length is one
// more than the sum of the widths, 20 + 15 + 1 = 36. The last column is 13 plus the width: 33 and
// 28.
TEST(FieldTable, ReadsNamesWidthsStartsAndLastColumns) {
  FileDir d;
  const FieldTable t = readHeader(d, headerFile({{"LASTNAME", 20}, {"CITY", 15}}));
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(fieldAt(t, 1).label, "LASTNAME    ");
  EXPECT_EQ(fieldAt(t, 2).label, "CITY        ");
  EXPECT_EQ(fieldAt(t, 1).width, 20);
  EXPECT_EQ(fieldAt(t, 2).width, 15);
  EXPECT_EQ(fieldAt(t, 1).start, 1);
  EXPECT_EQ(fieldAt(t, 2).start, 21);
  EXPECT_EQ(fieldAt(t, 1).lastColumn, 33);
  EXPECT_EQ(fieldAt(t, 2).lastColumn, 28);
  EXPECT_EQ(t.recordLength, 36);
}

struct ItemCase {
  const char* what;
  std::string header;
  std::vector<FieldSpec> expected;  // names as the labels show them, before padding
};

TEST(FieldTable, ItemRules) {
  // Items are paired by position, so an empty line counts like any other item: after A and 5, an
  // empty line and 7 make a field with no name and width 7. Only blank lines after the last item
  // are ignored. Widths are rounded, 12.5 to 13 and 12.4 to 12, and text without a number gives 0.
  // The literals are split after \x1a because a hex escape would otherwise take in the B or 7 that
  // follows.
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
    FileDir d;
    const FieldTable t = readHeader(d, c.header);
    // The loop below indexes expected by field number, so a wrong count has to end the test here.
    ASSERT_EQ(t.count, static_cast<int>(c.expected.size())) << c.what;
    // Runs along as the expected start of the next field, and after the last field it equals the
    // record length. For widths 20 and 15 it goes 1, 21, 36.
    int length = 1;
    for (int i = 1; i <= t.count; ++i) {
      // Fields are numbered from 1, the vector from 0.
      const FieldSpec& e = c.expected[static_cast<size_t>(i - 1)];
      EXPECT_EQ(fieldAt(t, i).label, leftJustify(e.name, 12)) << c.what << ", field " << i;
      EXPECT_EQ(fieldAt(t, i).width, e.width) << c.what << ", field " << i;
      EXPECT_EQ(fieldAt(t, i).start, length) << c.what << ", field " << i;
      length += e.width;
    }
    EXPECT_EQ(t.recordLength, length) << c.what;
  }
}

// The item "none" has no number in it, so NOTE gets width 0. It shares start 6 with the field
// after it, and the record length is 5 + 0 + 3 + 1 = 9.
TEST(FieldTable, AFieldOfWidthZeroOccupiesNoCharacter) {
  FileDir d;
  const FieldTable t = readHeader(d, "A\r\n5\r\nNOTE\r\nnone\r\nB\r\n3\r\n");
  EXPECT_EQ(fieldAt(t, 2).width, 0);
  EXPECT_EQ(fieldAt(t, 2).start, 6);
  EXPECT_EQ(fieldAt(t, 3).start, 6);
  EXPECT_EQ(fieldAt(t, 2).lastColumn, 13);
  EXPECT_EQ(t.recordLength, 9);
}

TEST(FieldTable, ReadingStopsAtTheTwentyThirdPair) {
  FileDir d;
  // The 24th pair's width is out of range: reading it would be a failure.
  const FieldTable t = readHeader(d, headerFile(std::vector<FieldSpec>(23, {"F", 2})) + "G\r\n99999\r\n");
  // The 23rd pair is kept although 22 is the highest accepted count; that is how the caller can
  // tell a header with too many fields from a full one. The length is 23 * 2 + 1 = 45.
  EXPECT_EQ(t.count, 23);
  EXPECT_EQ(t.recordLength, 45);
  EXPECT_FALSE(hasAcceptedFieldCount(t));
}

// Tests both sides of each limit: 0 and 23 are rejected, 1 and 22 accepted.
TEST(FieldTable, AcceptedCounts) {
  const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {22, true}, {23, false}};
  for (const auto& [count, accepted] : cases) {
    FileDir d;
    const FieldTable t = readHeader(d, headerFile(std::vector<FieldSpec>(static_cast<size_t>(count), {"F", 60})));
    EXPECT_EQ(hasAcceptedFieldCount(t), accepted) << count;
    if (count == 22) {
      EXPECT_EQ(t.recordLength, 22 * 60 + 1);
    }
  }
}

// These widths fit the range the reader takes, so reading succeeds and firstBadWidth has to find
// them. Accepted widths run from 0 to 65. -32768.4 rounds to -32768, which is still readable but
// bad.
TEST(FieldTable, WidthsNoFieldAreaCanHoldAreFound) {
  struct Case {
    std::string width;
    std::optional<int> bad;  // the width found bad in field 2, if any
  };
  const std::vector<Case> cases = {
      {"66", 66}, {"-1", -1}, {"32767", 32767}, {"-32768.4", -32768}, {"65", std::nullopt}, {"0", std::nullopt},
  };
  for (const auto& c : cases) {
    FileDir d;
    const FieldTable t = readHeader(d, "A\r\n5\r\nB\r\n" + c.width + "\r\n");
    const std::optional<BadWidth> found = firstBadWidth(t);
    ASSERT_EQ(found.has_value(), c.bad.has_value()) << c.width;
    // The assertion above has made sure that found holds a value whenever bad does.
    if (c.bad) {
      EXPECT_EQ(found->field, 2) << c.width;
      EXPECT_EQ(found->width, *c.bad) << c.width;
    }
  }
}

// Here reading itself fails, one step past the range at 32768 and -32769, or at a name with no
// width after it. Trailing blank lines are no items, so they cannot stand in for the missing
// width.
TEST(FieldTable, BadHeadersAreFailures) {
  struct Case {
    const char* what;
    std::string header;
    std::pair<int, FailureSite> failure;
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
    FileDir d;
    d.write("SALES.HDR", c.header);
    LoadedDatabase l;
    // No index file exists in these cases either, yet the header's failure is what load reports,
    // ahead of any refusal for the missing index.
    EXPECT_EQ(failureOf([&] { load(l, d.sales()); }), c.failure) << c.what;
    EXPECT_FALSE(d.exists("SALES.INX")) << c.what;  // the index is not touched
  }
}

TEST(FieldTable, AHeaderThatCannotBeReadIsAFailure) {
  FileDir missing;
  EXPECT_EQ(failureOf([&] { readFieldTable(missing.path("SALES.HDR"), systemFileCalls()); }), failedAt(ENOENT, site::HeaderOpen));
  // failureOf gives just the code and the site, so the call is made again and caught by hand to
  // see which file the failure names.
  try {
    readFieldTable(missing.path("SALES.HDR"), systemFileCalls());
  } catch (const Failure& f) {
    EXPECT_EQ(f.file, missing.path("SALES.HDR"));
  }

  FileDir directory;
  std::filesystem::create_directory(directory.dir.path / "SALES.HDR");
  EXPECT_EQ(failureOf([&] { readFieldTable(directory.path("SALES.HDR"), systemFileCalls()); }), failedAt(failure_code::NotARegularFile, site::HeaderOpen));

  FileDir unreadable;
  unreadable.write("SALES.HDR", headerFile({{"A", 5}}));
  // Mode 0200 leaves the owner write permission alone, so opening for reading is denied.
  chmod(unreadable.path("SALES.HDR").c_str(), 0200);
  // Root can open a file whatever its mode says, so EACCES can be expected only while permissions
  // are obeyed. Declared after the directory, obey is destroyed before it.
  ObeyFilePermissions obey;
  EXPECT_EQ(failureOf([&] { readFieldTable(unreadable.path("SALES.HDR"), systemFileCalls()); }), failedAt(EACCES, site::HeaderOpen));
}

}  // namespace
}  // namespace tablorix::testing
