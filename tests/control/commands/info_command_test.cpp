// --info: a database described for people and for scripts, from files built from the formats.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Runs --info on the database in d; with json set the option gets its value, otherwise the text
// form comes out.
Ran info(const FileDir& d, bool json = false) {
  return run("info", {d.sales()}, [&](CommandLine& l) {
    if (json) give(l, "info", "json");
  });
}

// The figures follow from the layout: 20 + 15 + 1 gives records of 36 characters, three of them
// 108 bytes, and three index entries of 8 plus an end marker of the same length give 32. START
// counts from 1, so CITY starts at 1 + 20 = 21.
TEST(InfoCommand, DescribesTheFieldsTheIndexTheCountsAndTheFiles) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran text = info(d);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, "database:     " + d.sales() +
                          "\n"
                          "fields:       2, records of 36 characters (the fields and one more)\n"
                          "  NAME          WIDTH  START\n"
                          "  LASTNAME         20      1\n"
                          "  CITY             15     21\n"
                          "index:        decimal record numbers, entries of 8 characters\n"
                          "entries:      3, 3 live and 0 deleted\n"
                          "data records: 3\n"
                          "files:        " + d.path("SALES.HDR") + " 24 bytes, " + d.path("SALES.INX") + " 32 bytes, " +
                          d.path("SALES.DTA") + " 108 bytes\n"
                          "code page:    read as 437; no byte above 127 in a word to tell another by\n"
                          "check:        passes\n");
  // The same facts as in the text, with counts as JSON numbers. codePageGuess is null since there
  // is no byte above 127 to guess by.
  const Ran json = info(d, true);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "{\"database\":\"" + d.sales() +
                          "\",\"fields\":[{\"name\":\"LASTNAME\",\"width\":20,\"start\":1},"
                          "{\"name\":\"CITY\",\"width\":15,\"start\":21}],\"recordLength\":36,"
                          "\"index\":{\"layout\":\"decimal\",\"entryLength\":8},"
                          "\"entries\":{\"all\":3,\"live\":3,\"deleted\":0},\"dataRecords\":3,"
                          "\"files\":{\"header\":{\"path\":\"" + d.path("SALES.HDR") + "\",\"bytes\":24},"
                          "\"index\":{\"path\":\"" + d.path("SALES.INX") + "\",\"bytes\":32},"
                          "\"data\":{\"path\":\"" + d.path("SALES.DTA") + "\",\"bytes\":108}},"
                          "\"codePage\":437,\"codePageGuess\":null,"
                          "\"check\":{\"passes\":true,\"problems\":0}}\n");
}

// Binary record numbers, deleted records, a field name in code page 437, and a problem the
// check finds.
TEST(InfoCommand, TellsTheLayoutTheDeletedEntriesAndWhetherTheCheckPasses) {
  FileDir d;
  DatabaseSpec db;
  // A width of 0 still makes a field: X starts at 4, just past the 3 characters before it, and the
  // record is 3 + 0 + 1 = 4 long.
  db.fields = {{"M\x9A" "LLER", 3}, {"X", 0}};
  db.records = {{{"abc"}}, {{"def"}, true}, {{"ghi"}, true}};
  // With two fields the key takes 4 characters; a binary number adds 2 bytes where a decimal one
  // adds 4 digits, hence entries of 6 instead of 8.
  db.layout = IndexLayout::Binary;
  db.afterEndMarker = "zz";
  writeDatabase(d.path(""), db);
  const Ran text = info(d);
  // A check that finds a problem does not fail --info: the status stays 0 and the problem is told
  // in the output.
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("fields:       2, records of 4 characters (the fields and one more)\n"
                          "  NAME          WIDTH  START\n"
                          "  MÜLLER            3      1\n"
                          "  X                 0      4\n"
                          "index:        binary record numbers, entries of 6 characters\n"
                          "entries:      3, 1 live and 2 deleted\n"
                          "data records: 3\n"),
            std::string::npos)
      << text.out;
  // The records hold ASCII alone, so the 1 byte counted is the 0x9A in the field name: names are
  // weighed along with the values.
  EXPECT_TRUE(text.out.ends_with("code page:    read as 437, whose letters fit them best (100% of 1 byte above 127 in "
                                 "words)\ncheck:        1 problem (--check tells them)\n"))
      << text.out;
  const Ran json = info(d, true);
  EXPECT_NE(json.out.find("\"name\":\"MÜLLER\""), std::string::npos);
  EXPECT_NE(json.out.find("\"index\":{\"layout\":\"binary\",\"entryLength\":6},\"entries\":{\"all\":3,\"live\":1,"
                          "\"deleted\":2},\"dataRecords\":3"),
            std::string::npos);
  EXPECT_TRUE(json.out.ends_with("\"codePage\":437,\"codePageGuess\":437,\"check\":{\"passes\":false,\"problems\":1}}\n"))
      << json.out;
}

// A database whose letters were written in another code page than the one it is read as: --info
// names the one they look like, and an export without --codepage says so.
TEST(InfoCommand, NamesTheCodePageTheLettersLookLike) {
  // The last city below is split into two literals because the e after \xDF is a hex digit and
  // would be read as part of the escape.
  FileDir d;
  // Windows' code page 1252: é, ü, ö, ß, as 437 would show them: Θ, ⁿ, ÷, ▀.
  writeDatabase(d.path(""), salesDatabase({{{"M\xFCller", "K\xF6ln"}}, {{"Caf\xE9", "Stra\xDF" "e"}}}));
  const Ran text = info(d);
  // Each of the four values holds one byte above 127; 25% means that one of the four passes for a
  // letter in 437.
  EXPECT_NE(text.out.find("code page:    read as 437; they look most like code page 1252 (100% of 4 bytes above "
                          "127 in words read as its letters, 25% as 437's)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(info(d, true).out.find("\"codePage\":437,\"codePageGuess\":1252,"), std::string::npos);
  const Ran exported = run("export", {d.sales()});
  EXPECT_EQ(exported.status, 0);
  // The hint goes to standard error and leaves the status at 0, so it does not mix with the
  // exported rows.
  EXPECT_EQ(exported.err, "tablorix: " + d.sales() + ": its letters look like code page 1252 rather than 437 " +
                              "(--codepage=1252 exports them so; --info tells more)\n");
  // Naming the page settles the question: the hint is gone, and the same bytes come out as the
  // letters meant.
  const Ran named = run("export", {d.sales()}, [](CommandLine& l) { give(l, "codepage", "1252"); });
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.out, "LASTNAME,CITY\r\nMüller,Köln\r\nCafé,Straße\r\n");
  EXPECT_NE(run("info", {d.sales()}, [](CommandLine& l) { give(l, "codepage", "1252"); })
                .out.find("code page:    read as 1252, whose letters fit them best (100% of 4 bytes"),
            std::string::npos);
  // A database in 437 is exported without a word.
  writeDatabase(d.path(""), salesDatabase({{{"M\x81ller", "K\x94ln"}}, {{"Caf\x82", "Stra\xE1" "e"}}}));
  // The same four words, now stored with the bytes of 437 (ü is 0x81, ö 0x94, é 0x82, ß 0xE1),
  // call for no hint.
  EXPECT_EQ(run("export", {d.sales()}).err, "");
}

// What cannot be read is told as unknown, and the check says why.
TEST(InfoCommand, TellsWhatCannotBeReadAsUnknown) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  // The header stays, so the fields can still be told while the index and the data cannot.
  std::filesystem::remove(d.path("SALES.INX"));
  std::filesystem::remove(d.path("SALES.DTA"));
  const Ran text = info(d);
  EXPECT_EQ(text.status, 0) << text.err;
  // A missing data file counts as 0 records, but a missing index leaves the entries unknown, not
  // 0: the text says they were not read, and the JSON gives null.
  EXPECT_NE(text.out.find("index:        no entry to tell its layout by\nentries:      not read (--check tells why)\n"
                          "data records: 0\nfiles:        " + d.path("SALES.HDR") + " 24 bytes, " + d.path("SALES.INX") +
                          " missing, " + d.path("SALES.DTA") + " missing\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(info(d, true).out.find("\"index\":{\"layout\":null,\"entryLength\":null},\"entries\":{\"all\":null,"
                                   "\"live\":null,\"deleted\":null},\"dataRecords\":0,\"files\":{\"header\":{\"path\":\"" +
                                   d.path("SALES.HDR") + "\",\"bytes\":24},\"index\":{\"path\":\"" + d.path("SALES.INX") +
                                   "\",\"bytes\":null}"),
            std::string::npos);
  d.write("SALES.HDR", "A\r\n5\r\nB\r\n");  // a name without its width
  // With the header unreadable, fields and record length turn null, yet the object is still
  // written and the status is still 0.
  const Ran header = info(d, true);
  EXPECT_EQ(header.status, 0) << header.err;
  EXPECT_TRUE(header.out.starts_with("{\"database\":\"" + d.sales() + "\",\"fields\":null,\"recordLength\":null,")) << header.out;
  EXPECT_NE(info(d).out.find("fields:       not read (--check tells why)\n"), std::string::npos);
}

// The lock it takes is shared with readers, and refused while the editor has the database.
TEST(InfoCommand, SharesTheLockWithReadersOnly) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  {
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(info(d).status, 0);
  }
  LoadedDatabase editor;
  load(editor, d.sales());
  const Ran r = info(d);
  EXPECT_EQ(r.status, 75);
  // Nothing is described in part: standard output stays empty when the lock is refused.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, heldByThisProcess(d.sales()));
}

}  // namespace
}  // namespace tablorix::testing
