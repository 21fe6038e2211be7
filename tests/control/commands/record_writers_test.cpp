// The commands that change records in place: --delete, --dedupe, --restructure and --import
// --update. What each writes, the backups it keeps, and what it refuses without writing.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Record 2 is deleted from the start, and records 1 and 4 share a city, so a selection by
// CITY==Boston takes the first and the last and leaves the two between them.
DatabaseSpec fourSales() {
  return salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Brown", "Austin"}}, {{"Gray", "Boston"}}});
}

// The three files as they stand.
std::string filesOf(const FileDir& d) { return d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA"); }

// Turns a list of options into the callback that run applies to the command line. The list is
// captured by copy, since the returned function is called after this one has ended; nullopt stands
// for an option given without a value.
std::function<void(CommandLine&)> options(std::vector<std::pair<const char*, std::optional<std::string>>> given) {
  return [=](CommandLine& l) {
    for (const auto& [name, value] : given) give(l, name, value);
  };
}

TEST(DeleteCommand, DeletesWhatTheSelectionTakesAsTheEditorDoesAndKeepsTheOldFiles) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const std::string inx = d.read("SALES.INX"), dta = d.read("SALES.DTA");
  const Ran r = run("delete", {d.sales()}, options({{"where", "CITY==Boston"}, {"verbose", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": 2 records deleted; the old files kept as " + d.path("SALES.DTA.~1~") +
                       ", " + d.path("SALES.INX.~1~") + "\n");
  EXPECT_EQ(d.read("SALES.DTA.~1~"), dta);
  EXPECT_EQ(d.read("SALES.INX.~1~"), inx);
  // Each deleted record is overwritten by 36 slashes where it stands. The 72 bytes from offset 36
  // are records 2 and 3, which stay byte for byte, so no record changes its number.
  EXPECT_EQ(d.read("SALES.DTA"), std::string(36, '/') + dta.substr(36, 72) + std::string(36, '/'));
  std::string marked = inx;
  // In the index just the first character of an entry turns into a slash, at offsets 0 and 3 * 8 =
  // 24; the rest of the key and the record number stay.
  marked[0] = marked[3 * 8] = '/';
  EXPECT_EQ(d.read("SALES.INX"), marked);
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nBrown,Austin\r\n");
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

TEST(DeleteCommand, WritesNothingWithoutAMatchAndRefusesWhatItCannotRead) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const std::string before = filesOf(d);
  // A selection that matches nothing is a success, status 0, while a field name the database lacks
  // ends with 64. Neither may leave a backup behind.
  const Ran none = run("delete", {d.sales()}, options({{"where", "CITY=Zurich"}, {"verbose", std::nullopt}}));
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "tablorix: " + d.sales() + ": no record to delete; nothing was written\n");
  const Ran bad = run("delete", {d.sales()}, options({{"where", "TOWN=Boston"}}));
  EXPECT_EQ(bad.status, 64);
  EXPECT_EQ(filesOf(d), before);
  EXPECT_FALSE(d.exists("SALES.DTA.~1~"));
  try {
    // The missing --where is caught while the words are parsed, by an exception, before a command
    // runs.
    parseCommandLine({"--delete", "SALES"});
    ADD_FAILURE() << "--delete without --where is taken";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, "--delete takes the records --where=EXPR names: give one at least");
  }
}

// Values are compared without regard to case or trailing spaces: records 1, 2 and 4 form one group
// and 3 and 5 another, so 2, 4 and 5 go, and 1 and 3 remain.
TEST(DedupeCommand, DeletesAllButTheFirstOfEachGroupInIndexOrder) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"smith ", "Reno"}}, {{"Brown", "Austin"}},
                                           {{"SMITH", "Oslo"}}, {{"Brown", "Rome"}}}));
  const Ran r = run("dedupe", {d.sales(), "LASTNAME"}, options({{"verbose", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(": 3 records deleted; the old files kept as "), std::string::npos) << r.err;
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nSmith,Boston\r\nBrown,Austin\r\n");
  // Asking --duplicates about the same field is a cross-check: a names row alone means that it
  // finds no group left either.
  EXPECT_EQ(run("duplicates", {d.sales(), "LASTNAME"}).out, "group,record,LASTNAME,CITY\r\n");
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

TEST(RestructureCommand, LaysTheDatabaseOutAnewKeepingOrderDeletedEntriesAndNumbers) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const std::string before = filesOf(d);
  // Three forms of operand: TOWN takes its values from CITY, LASTNAME keeps its own under the same
  // name, and NOTE has no source and comes out blank. The record length is 10 + 6 + 3 + 1 = 20.
  const Ran r = run("restructure", {d.sales(), "TOWN:10=CITY", "LASTNAME:6", "NOTE:3"},
                    options({{"verbose", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(": 3 fields, records of 20 characters; the old files kept as "), std::string::npos) << r.err;
  // The header is rewritten as well here, so all three files have a backup, and together these
  // must equal the old database.
  EXPECT_EQ(d.read("SALES.HDR.~1~") + "|" + d.read("SALES.INX.~1~") + "|" + d.read("SALES.DTA.~1~"), before);
  EXPECT_EQ(d.read("SALES.HDR"), "TOWN\r\n10\r\nLASTNAME\r\n6\r\nNOTE\r\n3\r\n");
  // The deleted record keeps its place as 20 slashes, so the records after it keep their numbers.
  // An index entry now has two key characters for each of three fields plus 4 digits, 10 in all.
  EXPECT_EQ(d.read("SALES.DTA"), "Boston    Smith     " + std::string(20, '/') + "Austin    Brown     " +
                                     "Boston    Gray      ");
  // The deleted entry keyed from its deleted fill, as repair keys one.
  EXPECT_EQ(d.read("SALES.INX"), "BoSm  0001" "//////0002" "AuBr  0003" "BoGr  0004" "\\     0000");
  EXPECT_EQ(run("export", {d.sales()}).out, "TOWN,LASTNAME,NOTE\r\nBoston,Smith,\r\nAustin,Brown,\r\nBoston,Gray,\r\n");
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

TEST(RestructureCommand, RefusesWhatWouldLoseValuesOrBreakTheLimitsAndWritesNothing) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const std::string before = filesOf(d);
  // An err text starts after the program name and path of its first line; further lines use the
  // short name SALES, which the loop below replaces with the real path. In the second case deleted
  // record 2 is not reported, and Gray, with 4 characters, just fits.
  const struct {
    std::vector<std::string> fields;
    std::string err;
  } cases[] = {
      {{"LASTNAME:20"}, "no new field takes the values of CITY (--drop drops them)\n"},
      {{"LASTNAME:4", "CITY:15"},
       "record 1 (LASTNAME): a value of 5 characters; the field holds 4\n"
       "tablorix: SALES: record 3 (LASTNAME): a value of 5 characters; the field holds 4\n"
       "tablorix: SALES: nothing was changed (--truncate cuts the values too long)\n"},
      {{"LASTNAME:20", "CITY:15", "lastname:3"}, "field 3 (\"lastname\"): the name of field 1 (\"LASTNAME\"), which an "
                                                 "import could not tell from it\n"},
      {{"LASTNAME:66", "CITY:15"}, "field 1 (\"LASTNAME\"): width 66; 0 to 65 allowed\n"},
      {{"NAME:20=SURNAME", "CITY:15"}, "'NAME:20=SURNAME': \"SURNAME\" is no field (the fields: LASTNAME, CITY)\n"
                                       "tablorix: SALES: no new field takes the values of LASTNAME (--drop drops them)\n"},
      {{"LASTNAME:20", "CITY:15", "NA\xFFME:3"}, "field name \"NA\\xffME\": not UTF-8 at character 3\n"},
      {{"LASTNAME:20", "CITY:15", "\xE2\x82\xAC:3"}, "field name \"\xE2\x82\xAC\": character 1 is not in code page 437\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> operands = {d.sales()};
    operands.insert(operands.end(), c.fields.begin(), c.fields.end());
    const Ran r = run("restructure", operands);
    EXPECT_EQ(r.status, 1) << c.fields[0];
    std::string expected = "tablorix: " + d.sales() + ": " + c.err;
    // 16 is the length of the text searched for. The search starts again from the front each time,
    // so it ends only if the path put in is not the bare name SALES, which would match again.
    for (size_t at = expected.find("tablorix: SALES:"); at != std::string::npos; at = expected.find("tablorix: SALES:"))
      expected.replace(at, 16, "tablorix: " + d.sales() + ":");
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(filesOf(d), before);
  }
  // Two fields and 21 more make 23, one over the limit.
  std::vector<std::string> tooMany = {d.sales(), "LASTNAME:20", "CITY:15"};
  for (int i = 0; i < 21; ++i) tooMany.push_back("F" + std::to_string(i) + ":1");
  EXPECT_EQ(run("restructure", tooMany).err, "tablorix: " + d.sales() + ": 23 fields; 1 to 22 allowed\n");
  EXPECT_EQ(filesOf(d), before);
  EXPECT_FALSE(d.exists("SALES.HDR.~1~"));
}

// The round trip: an export with numbers and deleted rows, changed as a spreadsheet changes it,
// and taken back.
TEST(ImportUpdate, TakesAnEditedExportBack) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const Ran exported = run("export", {d.sales()}, options({{"with-numbers", std::nullopt}, {"with-deleted", std::nullopt}}));
  EXPECT_EQ(exported.out, "record,LASTNAME,CITY,deleted\r\n1,Smith,Boston,0\r\n2,////////////////////,///////////////,1\r\n"
                          "3,Brown,Austin,0\r\n4,Gray,Boston,0\r\n");
  // Smith moves to Bern, Brown is deleted, Gray and the deleted row stay as they are, a new row comes.
  d.write("edited.csv", "record,LASTNAME,CITY,deleted\r\n1,Smith,Bern,0\r\n2,////////////////////,///////////////,1\r\n"
                        "3,Brown,Austin,1\r\n4,Gray,Boston,0\r\n,White,Oslo,0\r\n");
  // Rows are matched by record number: 1 changes, 3 is deleted through its last column, 2 and 4
  // equal what is stored, and the row with an empty number is added.
  const Ran r = run("import", {d.sales(), d.path("edited.csv")}, options({{"update", std::nullopt}, {"verbose", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": 1 record changed, 1 added, 1 deleted and 2 unchanged from " +
                       d.path("edited.csv") + "; the old files kept as " + d.path("SALES.DTA.~1~") + ", " +
                       d.path("SALES.INX.~1~") + "\n");
  // The added row gets number 5, the next after the four in the file; the number of deleted record
  // 3 is not used again.
  EXPECT_EQ(run("export", {d.sales()}, options({{"with-numbers", std::nullopt}})).out,
            "record,LASTNAME,CITY\r\n1,Smith,Bern\r\n4,Gray,Boston\r\n5,White,Oslo\r\n");
  // Moving from Boston to Bern changes the key from SmBo to SmBe, so the entry is rewritten along
  // with the record.
  EXPECT_EQ(d.read("SALES.INX").substr(0, 8), "SmBe0001");
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
  // Taken back again, the same file changes nothing but what it adds.
  d.write("same.csv", "record,CITY\r\n1,Bern\r\n4,Boston\r\n");
  // This file has no LASTNAME column, which does not count as a change, and its cities equal those
  // stored. With nothing to write, no second backup is made.
  const Ran same = run("import", {d.sales(), d.path("same.csv")}, options({{"update", std::nullopt}, {"verbose", std::nullopt}}));
  EXPECT_EQ(same.err, "tablorix: " + d.sales() + ": 0 records changed, 0 added, 0 deleted and 2 unchanged from " +
                          d.path("same.csv") + "; nothing was written\n");
  EXPECT_FALSE(d.exists("SALES.DTA.~2~"));
}

// A key a JSON object lacks is a column its row lacks: the field stays as it is.
TEST(ImportUpdate, AKeyAJsonObjectLacksLeavesItsFieldAsItIs) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  d.write("rows.jsonl", "{\"record\":1,\"CITY\":\"Bern\"}\n{\"record\":3,\"LASTNAME\":\"Black\"}\n"
                        "{\"record\":4,\"LASTNAME\":\"\",\"CITY\":\"Rome\"}\n");
  // An empty string is a value, unlike a key left out: record 4 loses its last name, while record
  // 1 keeps Smith and record 3 keeps Austin.
  const Ran r = run("import", {d.sales(), d.path("rows.jsonl")}, options({{"update", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nSmith,Bern\r\nBlack,Austin\r\n,Rome\r\n");
}

TEST(ImportUpdate, ANumberThatNamesNoLiveRecordIsRefusedAndNothingWritten) {
  FileDir d;
  writeDatabase(d.path(""), fourSales());
  const std::string before = filesOf(d);
  d.write("bad.jsonl", "{\"record\":9,\"CITY\":\"x\"}\n{\"record\":1,\"CITY\":\"y\"}\n{\"record\":1,\"CITY\":\"z\"}\n"
                       "{\"record\":\"one\",\"CITY\":\"z\"}\n{\"record\":2,\"CITY\":\"back\",\"deleted\":false}\n");
  const Ran r = run("import", {d.sales(), d.path("bad.jsonl")}, options({{"update", std::nullopt}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("bad.jsonl") + ":1: column 1 (record): record 9 is no live record of the database\n"
                   "tablorix: " + d.path("bad.jsonl") + ":3: column 1 (record): record 1 is given twice (first on line 2)\n"
                   "tablorix: " + d.path("bad.jsonl") + ":4: column 1 (record): \"one\" is no record number\n"
                   "tablorix: " + d.path("bad.jsonl") + ":5: record 2 is deleted, which an update cannot bring back (a "
                   "row without a number adds it anew)\n");
  EXPECT_EQ(filesOf(d), before);
}

}  // namespace
}  // namespace tablorix::testing
