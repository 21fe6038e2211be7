// --import: the file and line of every bad row, what it changed to store the rows, what -v
// says, and a file that cannot be read.
#include <gtest/gtest.h>

#include "common/transliteration.h"
#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(ImportCommand, NamesTheFileAndLineOfBadInput) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("in.csv", "LASTNAME,CITY\r\nAnn,Rome\r\nBob,Bo\xE2\x82\xAC\r\n");
  const Ran r = run("import", {d.sales(), d.path("in.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("in.csv") + ":3: column 2 (CITY): character 3, U+20AC \"€\", is not in code page 437\n");
  const Ran latin = run("import", {d.sales(), d.path("in.csv")}, [](CommandLine& l) { give(l, "codepage", "858"); });
  EXPECT_EQ(latin.status, 0) << latin.err;
  EXPECT_EQ(d.read("SALES.DTA").substr(4 * 36 + 20, 3), "Bo\xD5");
  const Ran missing = run("import", {d.sales(), d.path("none.csv")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tablorix: " + d.path("none.csv") + ": No such file or directory\n");
}

// Twenty problems are told, then how many more there are; nothing is written.
TEST(ImportCommand, TellsTwentyProblemsAndCountsTheRest) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const std::string dta = d.read("SALES.DTA");
  std::string file = "LASTNAME,CITY\n";
  for (int row = 2; row <= 41; ++row) file += row % 2 == 0 ? "\xC5\x81ukasz,Rome\n" : "Good,Row\n";
  file += "\xC5\x81,\xC5\x81\n";
  d.write("u.csv", file);
  const Ran r = run("import", {d.sales(), d.path("u.csv")});
  EXPECT_EQ(r.status, 1);
  std::string expected;
  for (int row = 2; row <= 40; row += 2)
    expected += "tablorix: " + d.path("u.csv") + ":" + std::to_string(row) +
                ": column 1 (LASTNAME): character 1, U+0141 \"Ł\", is not in code page 437\n";
  expected += "tablorix: " + d.path("u.csv") + ": 2 more problems not shown (22 in all); nothing was imported\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(d.read("SALES.DTA"), dta);
}

// A spreadsheet's semicolons are found from the header row; what the rows lost on the way is
// told, and -v says what was added.
TEST(ImportCommand, TellsWhatItChangedAndWhatItAdded) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("eu.csv", "LASTNAME;CITY\r\nAnn;A Town Called Alice\r\nBob;\"Rome; Italy\"\r\n\x1A");
  const Ran cut = run("import", {d.sales(), d.path("eu.csv")}, [](CommandLine& l) {
    give(l, "truncate");
    give(l, "verbose");
  });
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.err, "tablorix: " + d.path("eu.csv") + ": 1 value cut to fit their fields: line 2 (CITY)\n" +
                         "tablorix: " + d.sales() + ": 2 records added from " + d.path("eu.csv") +
                         " (CSV with ';' between the values)\n");
  EXPECT_EQ(d.read("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, {"Ann", "A Town Called A"}) +
                                                    dataRecord(kSalesFields, {"Bob", "Rome; Italy"}));
  if (!Transliteration(defaultCodePage()).available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale";
  d.write("pl.tsv", "LASTNAME\tCITY\n\xC5\x81ukasz\t\xC5\x81\xC3\xB3\x64\xC5\xBA\n");
  const Ran translit = run("import", {d.sales(), d.path("pl.tsv")}, [](CommandLine& l) { give(l, "translit"); });
  EXPECT_EQ(translit.status, 0) << translit.err;
  EXPECT_EQ(translit.err, "tablorix: " + d.path("pl.tsv") + ": 3 characters stored as their nearest equivalents: " +
                              "line 2 (LASTNAME) \"Ł\" as \"L\", line 2 (CITY) \"Ł\" as \"L\" and 1 more\n");
  EXPECT_EQ(d.read("SALES.DTA").substr(5 * 36), dataRecord(kSalesFields, {"Lukasz", "L\xA2" "dz"}));
}

// The rows of an import into a data file that ends in end-of-file marks, as DOS programs leave
// it, go where the marks stood.
TEST(ImportCommand, WritesItsRowsWhereTheEndOfFileMarksStood) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const std::string dta = d.read("SALES.DTA");
  d.write("SALES.DTA", dta + std::string(3, kEndOfFileMark));
  d.write("in.csv", "LASTNAME,CITY\nAnn,Rome\n");
  const Ran r = run("import", {d.sales(), d.path("in.csv")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("SALES.DTA"), dta + dataRecord(kSalesFields, {"Ann", "Rome"}));
  EXPECT_EQ(d.read("SALES.INX").substr(3 * 8), "AnRo0004" + endMarker(8));
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

// A file that is no CSV at all: what it holds reaches standard error only as printable text.
TEST(ImportCommand, ShowsABinaryFilesBytesOnlyAsPrintableText) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("bin.csv", std::string("\x1b[2J\x1b]0;owned\x07\xff\xfe,\x9b" "31m\n\x00\x01", 22));
  const Ran r = run("import", {d.sales(), d.path("bin.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("bin.csv") + ":1: column 1: \"\\x1b[2J\\x1b]0;owned\\x07\\xff\\xfe\" is not a " +
                       "field of the database\ntablorix: " + d.path("bin.csv") +
                       ":1: column 2: \"\\x9b31m\" is not a field of the database\n");
}

}  // namespace
}  // namespace tablorix::testing
