// --create: the files made from FIELD:WIDTH operands or a CSV file, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/transliteration.h"
#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Runs create in-process in a fresh directory for each test and compares the header file's bytes,
// the messages and the status. The fields come either from FIELD:WIDTH operands or, with
// fields-from, from the names and values of a CSV file. Some databases made here then go through
// import and export, which shows that the widths chosen hold the very values they were measured
// from. Where create refuses, the tests also look for files left behind, since a refusal must make
// none.
TEST(CreateCommand, MakesTheFilesFromFieldWidthOperandsInCapitals) {
  FileDir d;
  // The width follows the last colon, so "a:b:2" is a field "a:b" of width 2. Only the file names
  // are put in capitals; the field names keep their case.
  const Ran r = run("create", {d.path("sales"), "LASTNAME:20", "CITY:15", "a:b:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(d.read("SALES.HDR"), headerFile({{"LASTNAME", 20}, {"CITY", 15}, {"a:b", 2}}));
  // The lower-case name finds the files in capitals, and a database without records exports as its
  // line of names alone.
  EXPECT_EQ(run("export", {d.path("sales")}).out, "LASTNAME,CITY,a:b\r\n");
}

// The editor takes a name with a "." in it as no name, and an empty one names hidden files.
constexpr const char* kNotAName = "not a name the editor opens: a database's name is not empty and has no \".\"";

// The cases share one directory, which has to stay empty after each of them; a file left by one
// would show in its own check. The last case has an empty name, so its message has no name in
// front.
TEST(CreateCommand, RefusesWithAMessageAndStatus1) {
  FileDir d;
  const std::string sales = d.path("SALES");
  const struct {
    std::vector<std::string> operands;
    std::string message;
  } cases[] = {
      {{sales, "NAME:66"}, sales + ": field 1 (\"NAME\"): width 66; 0 to 65 allowed"},
      {{sales, "A:1", ":5"}, sales + ": field 2: no name"},
      {{sales, "NAME:5", "CITY:3", "Name:4"},
       sales + ": field 3 (\"Name\"): the name of field 1 (\"NAME\"), which an import could not tell from it"},
      {{sales, "A,B:6"}, sales + ": field 1 (\"A,B\"): a name has at most 12 characters, no blank at either end, and "
                                 "no comma, double quote or control character"},
      {{sales, "\xE2\x82\xAC:6"}, sales + ": field 1 (\"€\"): character 1 is not in code page 437"},
      {{sales, "GRÖSSE:5", "größe:3"},
       sales + ": field 2 (\"größe\"): the name of field 1 (\"GRÖSSE\"), which an import could not tell from it"},
      {{sales}, sales + ": 0 fields; 1 to 22 allowed"},
      {{d.path("SALES.OLD"), "A:1"}, d.path("SALES.OLD") + ": " + kNotAName},
      {{d.path(""), "A:1"}, d.path("") + ": " + kNotAName},
      {{"", "A:1"}, kNotAName},
  };
  for (const auto& c : cases) {
    const Ran r = run("create", c.operands);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tablorix: " + c.message + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.path)) << c.message;
  }
  // No SALES exists here for like to copy from, yet the message is about the new name: a bad name
  // is refused ahead of a missing source.
  const std::string like = d.path("SALES.OLD");
  EXPECT_EQ(run("create", {like}, [&](CommandLine& l) { give(l, "like", sales); }).err,
            "tablorix: " + like + ": " + kNotAName + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(d.dir.path));
  // One file of the database is enough to refuse, even an empty one whose name differs in case.
  // The message gives the name as it is on disk, not as it was asked for.
  d.write("sales.dta", "");
  const Ran exists = run("create", {sales, "NAME:6"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, "tablorix: " + d.path("sales.dta") + ": exists already; --create makes only new databases\n");
}

// Every field that cannot be made is named at once, each for its first fault, as an import
// names every bad row; nothing is made.
TEST(CreateCommand, NamesEveryBadFieldAtOnce) {
  FileDir d;
  const std::string sales = d.path("SALES");
  // Fields 2 and 6 differ only in case, and the fault is told of the later one. Good fields get no
  // message but still count, so the numbers are the operands' own positions.
  const Ran r = run("create", {sales, "NAME:66", "OK:5", "A,B:3", ":2", "\xC5\x81:4", "ok:1", "X:70"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + sales + ": field 1 (\"NAME\"): width 66; 0 to 65 allowed\n" +
                       "tablorix: " + sales + ": field 3 (\"A,B\"): a name has at most 12 characters, no blank at " +
                       "either end, and no comma, double quote or control character\n" +
                       "tablorix: " + sales + ": field 4: no name\n" +
                       "tablorix: " + sales + ": field 5 (\"\xC5\x81\"): character 1 is not in code page 437\n" +
                       "tablorix: " + sales + ": field 6 (\"ok\"): the name of field 2 (\"OK\"), which an import " +
                       "could not tell from it\n" +
                       "tablorix: " + sales + ": field 7 (\"X\"): width 70; 0 to 65 allowed\n");
  EXPECT_TRUE(std::filesystem::is_empty(d.dir.path));
}

// With --translit the widths are those of the values as --import --translit stores them, so that
// it fits; the file may be in another encoding, as the import reads it.
TEST(CreateCommand, MeasuresTheWidthsAfterTransliterationWhenAsked) {
  if (!Transliteration(defaultCodePage()).available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale";
  FileDir d;
  d.write("prices.csv", "ITEM,PRICE\r\n\xE2\x80\x9CTea\xE2\x80\x9D,5 \xE2\x82\xAC\r\n");  // “Tea”, 5 €
  const std::string file = d.path("prices.csv");
  // Widths count characters, not UTF-8 bytes: the quoted Tea is 5 and the price 3. The euro sign,
  // which code page 437 lacks, does not stop create, as only the names go into the header.
  const Ran plain = run("create", {d.path("PLAIN")}, [&](CommandLine& l) { give(l, "fields-from", file); });
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(d.read("PLAIN.HDR"), headerFile({{"ITEM", 5}, {"PRICE", 3}}));
  const Ran fitted = run("create", {d.path("FITTED")}, [&](CommandLine& l) {
    give(l, "fields-from", file);
    give(l, "translit");
  });
  EXPECT_EQ(fitted.status, 0) << fitted.err;
  // The euro sign becomes EUR, so the price grows from 3 to 5 characters, while each curly quote
  // becomes one straight quote and ITEM stays at 5.
  EXPECT_EQ(d.read("FITTED.HDR"), headerFile({{"ITEM", 5}, {"PRICE", 5}}));
  const Ran imported = run("import", {d.path("FITTED"), file}, [](CommandLine& l) { give(l, "translit"); });
  EXPECT_EQ(imported.status, 0) << imported.err;
  // The straight quotes are now part of the value, so export doubles them and puts the value in
  // quotes of its own.
  EXPECT_EQ(run("export", {d.path("FITTED")}).out, "ITEM,PRICE\r\n\"\"\"Tea\"\"\",5 EUR\r\n");

  // The byte FC is u with an umlaut in cp1252, one character, which makes the name 6 wide.
  d.write("ansi.csv", "NAME\r\nM\xFCller\r\n");
  const Ran ansi = run("create", {d.path("ANSI")}, [&](CommandLine& l) {
    give(l, "fields-from", d.path("ansi.csv"));
    give(l, "encoding", "cp1252");
  });
  EXPECT_EQ(ansi.status, 0) << ansi.err;
  EXPECT_EQ(d.read("ANSI.HDR"), headerFile({{"NAME", 6}}));
}

// The ending .hdr is dropped and the rest put in capitals, so new.hdr means the database NEW. An
// ending such as .OLD is refused instead.
TEST(CreateCommand, TakesTheNameAsTheEditorDoes) {
  FileDir d;
  const Ran r = run("create", {d.path("new.hdr"), "A:1"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* f : {"NEW.HDR", "NEW.INX", "NEW.DTA"}) EXPECT_TRUE(d.exists(f)) << f;
  EXPECT_FALSE(d.exists("NEW.HDR.HDR"));
}

// Names are compared without their outer blanks and without regard to case, so " name " is the
// same as NAME. The message quotes the name already trimmed.
TEST(CreateCommand, ACsvFileOfTwoColumnsOfOneNameIsRefused) {
  FileDir d;
  d.write("people.csv", "NAME,CITY, name \r\nAl,Rome,x\r\n");
  const Ran r = run("create", {d.path("PEOPLE")}, [&](CommandLine& l) { give(l, "fields-from", d.path("people.csv")); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("PEOPLE") +
                       ": field 3 (\"name\"): the name of field 1 (\"NAME\"), which an import could not tell from it\n");
  EXPECT_FALSE(d.exists("PEOPLE.HDR"));
}

TEST(CreateCommand, TakesNamesAndWidthsFromACsvFile) {
  FileDir d;
  // The blank rows a spreadsheet leaves below its data are passed over, as the import passes them.
  d.write("people.csv", "NAME , CITY,EMPTY\r\nM\xC3\xBCller,Rome,\r\nAl,\"Los Angeles  \",\r\n,,,\r\n,,,\r\n");
  const Ran r = run("create", {d.path("PEOPLE")}, [&](CommandLine& l) { give(l, "fields-from", d.path("people.csv")); });
  EXPECT_EQ(r.status, 0) << r.err;
  // Blanks around names and after values do not count: Los Angeles is 11 wide without its two
  // trailing ones. A column with no values at all gets width 1, not 0.
  EXPECT_EQ(d.read("PEOPLE.HDR"), headerFile({{"NAME", 6}, {"CITY", 11}, {"EMPTY", 1}}));
  EXPECT_EQ(run("import", {d.path("PEOPLE"), d.path("people.csv")}).status, 0);
  // Exactly two records are stored, none for the rows of bare commas, and the umlaut is the single
  // byte 81 of code page 437.
  EXPECT_EQ(d.read("PEOPLE.DTA"), dataRecord({{"N", 6}, {"C", 11}, {"E", 1}}, {"M\x81ller", "Rome", ""}) +
                                      dataRecord({{"N", 6}, {"C", 11}, {"E", 1}}, {"Al", "Los Angeles", ""}));
}

// A column wider than a field may be is refused, or with --truncate made as wide as one may be,
// and said so; a spreadsheet's semicolons are found, or given.
TEST(CreateCommand, CapsTheWidthsOfAFileWhenAskedAndSaysWhich) {
  FileDir d;
  // Both lengths are over the limit of 65, so two columns have to be named in the refusal and
  // again in the notice.
  const std::string longValue(70, 'x'), longer(120, 'y');
  d.write("wide.csv", "NAME;NOTES;MORE\r\nAl;" + longValue + ";" + longer + "\r\n");
  const std::string wide = d.path("wide.csv");
  const Ran refused = run("create", {d.path("WIDE")}, [&](CommandLine& l) { give(l, "fields-from", wide); });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tablorix: " + d.path("WIDE") + ": field 2 (\"NOTES\"): width 70; 0 to 65 allowed\n" +
                            "tablorix: " + d.path("WIDE") + ": field 3 (\"MORE\"): width 120; 0 to 65 allowed\n");
  // The refusal must leave no header, or the next create under the same name would fail because
  // the database exists already.
  EXPECT_FALSE(d.exists("WIDE.HDR"));
  const Ran capped = run("create", {d.path("WIDE")}, [&](CommandLine& l) {
    give(l, "fields-from", wide);
    give(l, "truncate");
  });
  EXPECT_EQ(capped.status, 0) << capped.err;
  // Capping succeeds with status 0 but is told on the error output, under the CSV file's name and
  // with each column's full length. NAME fits and is not listed.
  EXPECT_EQ(capped.err, "tablorix: " + wide + ": fields made 65 wide, the widest allowed, for the longer values of " +
                            "NOTES (70), MORE (120); --import --truncate cuts them\n");
  EXPECT_EQ(d.read("WIDE.HDR"), headerFile({{"NAME", 2}, {"NOTES", 65}, {"MORE", 65}}));
  // Here the delimiter is given outright, and the lines end in a bare line feed instead of the CR
  // LF of the other files.
  d.write("pipes.txt", "A|B\n1|22\n");
  const Ran piped = run("create", {d.path("PIPES")}, [&](CommandLine& l) {
    give(l, "fields-from", d.path("pipes.txt"));
    give(l, "delimiter", "|");
  });
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(d.read("PIPES.HDR"), headerFile({{"A", 1}, {"B", 2}}));
}

}  // namespace
}  // namespace tablorix::testing
