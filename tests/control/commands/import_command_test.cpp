// --import: the file and line of every bad row, what it changed to store the rows, what -v
// says, and a file that cannot be read.
#include <gtest/gtest.h>

#include "common/transliteration.h"
#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"
#include "harness/power_cut.h"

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

// Files as spreadsheets and other programs save them: UTF-16 with its mark, another encoding
// named, blank rows below the data, a column of their own, a value of two lines.
TEST(ImportCommand, ReadsFilesAsOtherProgramsSaveThem) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const std::string dta = d.read("SALES.DTA");
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("LASTNAME,CITY\r\nAnn,K\xF6ln\r\n,\r\n")) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  d.write("u16.csv", utf16);
  const Ran wide = run("import", {d.sales(), d.path("u16.csv")}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.err, "tablorix: " + d.path("u16.csv") + ": 1 blank row (every value empty) left out\n" +
                          "tablorix: " + d.sales() + ": 1 record added from " + d.path("u16.csv") + " (CSV in UTF-16LE)\n");
  EXPECT_EQ(d.read("SALES.DTA").substr(dta.size()), dataRecord(kSalesFields, {"Ann", "K\x94ln"}));

  d.write("ansi.csv", "ID,LASTNAME,CITY\r\n7,Bob,\"Saint\r\n\xC9tienne\"\r\n");
  const Ran refused = run("import", {d.sales(), d.path("ansi.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tablorix: " + d.path("ansi.csv") +
                             ":1: column 1: \"ID\" is not a field of the database (its fields: LASTNAME, CITY; "
                             "--ignore-unknown leaves out the columns that name none)\n");
  const Ran ansi = run("import", {d.sales(), d.path("ansi.csv")}, [](CommandLine& l) {
    give(l, "encoding", "cp1252");
    give(l, "ignore-unknown");
    give(l, "join-lines");
  });
  EXPECT_EQ(ansi.status, 0) << ansi.err;
  EXPECT_EQ(ansi.err, "tablorix: " + d.path("ansi.csv") + ": left out the column \"ID\", which name no field\n" +
                          "tablorix: " + d.path("ansi.csv") + ": 1 value with line ends made one line: line 2 (CITY)\n");
  EXPECT_EQ(d.read("SALES.DTA").substr(dta.size() + 36), dataRecord(kSalesFields, {"Bob", "Saint \x90tienne"}));

  // A byte the encoding lacks: its line and its place, and nothing written.
  const std::string before = d.read("SALES.DTA");
  d.write("bad.csv", "LASTNAME,CITY\r\nCy,Zu\x81rich\r\n");
  const Ran bad = run("import", {d.sales(), d.path("bad.csv")}, [](CommandLine& l) { give(l, "encoding", "cp1252"); });
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tablorix: " + d.path("bad.csv") + ":2: byte 21 (0x81) is no character of cp1252; nothing was imported\n");
  EXPECT_EQ(d.read("SALES.DTA"), before);
}

// Rows whose records take more than one batch: all are added, in order, with their entries;
// a row refused at the end of the file, after the first batch's rows, leaves every file as it
// was, and nothing beside them.
TEST(ImportCommand, AddsRowsOfManyBatchesAllOrNone) {
  FileDir d;
  DatabaseSpec wide;
  wide.fields = {{"LASTNAME", 65}, {"CITY", 65}};
  for (int i = 1; i <= 20; ++i) wide.fields.push_back({"NOTE" + std::to_string(i), 65});  // 1431 characters a record
  wide.records = {{{"Smith", "Boston"}}};
  writeDatabase(d.path(""), wide);
  std::string file = "LASTNAME,CITY\r\n";
  for (int n = 1; n <= 600; ++n) file += "Name" + std::to_string(n) + ",Town " + std::to_string(n % 7) + "\r\n";
  d.write("many.csv", file + "Last,Bo\xE2\x82\xAC\r\n");
  const DirectoryFiles before = DirectoryFiles::of(d.path(""));
  const Ran refused = run("import", {d.sales(), d.path("many.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tablorix: " + d.path("many.csv") +
                             ":602: column 2 (CITY): character 3, U+20AC \"€\", is not in code page 437\n");
  EXPECT_EQ(DirectoryFiles::of(d.path("")), before);

  d.write("many.csv", file);
  const Ran added = run("import", {d.sales(), d.path("many.csv")});
  EXPECT_EQ(added.status, 0) << added.err;
  const std::string dta = d.read("SALES.DTA");
  ASSERT_EQ(dta.size(), 601u * 1431);
  std::vector<std::string> values(22);
  for (int n : {1, 183, 184, 600}) {
    values[0] = "Name" + std::to_string(n);
    values[1] = "Town " + std::to_string(n % 7);
    EXPECT_EQ(dta.substr(static_cast<size_t>(n) * 1431, 1431), dataRecord(wide.fields, values)) << n;
  }
  EXPECT_EQ(d.read("SALES.INX").substr(600 * 48, 48), "NaTo" + std::string(40, ' ') + "0601");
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
                       "field of the database, nor UTF-8 (--encoding=NAME reads another encoding) (its fields: " +
                       "LASTNAME, CITY; --ignore-unknown leaves out the columns that name none)\ntablorix: " +
                       d.path("bin.csv") + ":1: column 2: \"\\x9b31m\" is not a field of the database, nor UTF-8 " +
                       "(--encoding=NAME reads another encoding)\n");
}

}  // namespace
}  // namespace tablorix::testing
