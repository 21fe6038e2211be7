// The commands that take records by --where or by alike keys, and the layouts --create --like
// copies: what they write on standard output and what they refuse.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The tests write a small SALES database into a FileDir, pass one command at a time through run(),
// and compare its status, standard output and standard error with literal text. customers()
// supplies the records for the selection, duplicates and layout tests, and where() turns
// expressions into the function run() takes for setting options. The record numbers expected in
// results are positions in the list given to salesDatabase, counted from 1 with the deleted one
// included, so "Smith " is record 5. Reordering or inserting a record here therefore changes
// expected rows and counts in several tests.
DatabaseSpec customers() {
  return salesDatabase({{{"Smith", "Boston"}},
                        {{"Jones", "Denver"}, true},
                        {{"smithers", "B\x94rn"}},
                        {{"Brown", "Austin"}},
                        {{"Smith ", "boston"}},
                        {{"Sm\x8Bth", "Austin"}}});
}

// Captures by copy, since the function returned is called after the parameters are gone. The copy
// of more is only a pointer, so the text it points to must outlive that function, as a string
// literal does.
std::function<void(CommandLine&)> where(std::vector<std::string> expressions, const char* more = nullptr) {
  return [=](CommandLine& l) {
    // One --where is given for each expression, in order, so several of them reach the command as
    // a repeated option and not as one joined text.
    for (const std::string& e : expressions) give(l, "where", e);
    if (more != nullptr) give(l, more);
  };
}

TEST(ExportWhere, TakesTheRecordsEveryExpressionTakesInIndexOrder) {
  FileDir d;
  writeDatabase(d.path(""), customers());
  // The rows turn on the near-alike records of customers(). CITY==Boston drops record 5, whose
  // city is "boston", while ~* ignores case and takes it. LASTNAME~*^smith$ also matches "Smith "
  // and "Smïth", so the closing blank and the accent do not count there. In CITY~^B.rn$ the dot
  // stands for the single character ö. The last case shows that taking nothing still gives status
  // 0 and the header line.
  const struct {
    std::vector<std::string> where;
    std::string rows;
  } cases[] = {
      {{"LASTNAME=Sm"}, "Smith,Boston\r\nSmith,boston\r\nSmïth,Austin\r\n"},  // not "smithers": case counts
      {{"lastname=Sm", "CITY==Boston"}, "Smith,Boston\r\n"},
      {{"CITY!=Austin"}, "Smith,Boston\r\nsmithers,Börn\r\nSmith,boston\r\n"},
      {{"LASTNAME~*^smith$"}, "Smith,Boston\r\nSmith,boston\r\nSmïth,Austin\r\n"},
      {{"CITY~^B.rn$"}, "smithers,Börn\r\n"},
      {{"CITY=Zurich"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where[0]);
    const Ran r = run("export", {d.sales()}, where(c.where));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "LASTNAME,CITY\r\n" + c.rows);
  }
  // Brown and Smïth, both in Austin, are the two records counted. The count is expected on
  // standard error, which keeps it out of the exported rows.
  const Ran verbose = run("export", {d.sales()}, [](CommandLine& l) {
    give(l, "where", "CITY=Aus");
    give(l, "verbose");
  });
  EXPECT_EQ(verbose.err, "tablorix: " + d.sales() + ": 2 records exported (those --where takes)\n");
}

TEST(ExportWhere, AnExpressionThatIsNoneIsAUsageErrorNamingIt) {
  FileDir d;
  writeDatabase(d.path(""), customers());
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  const std::pair<const char*, std::string> cases[] = {
      {"TOWN=Boston", "tablorix: --where=TOWN=Boston: \"TOWN\" is no field (the fields: LASTNAME, CITY)\n"},
      {"CITY<many", "tablorix: --where=CITY<many: \"many\" is no number, which < compares with\n"},
      {"CITY", "tablorix: --where=CITY: no comparison (FIELD=TEXT, ==, !=, ~RE, ~*RE, <N, <=, >, >=)\n"},
  };
  for (const auto& [expression, message] : cases) {
    // The faulty expression comes second, after the valid CITY=B, so the message has to pick out
    // the one at fault. Both commands must refuse it with the same words and status 64, before any
    // output.
    for (const char* command : {"export", "info"}) {
      const Ran r = run(command, {d.sales()}, where({"CITY=B", expression}));
      EXPECT_EQ(r.status, 64) << command;
      EXPECT_EQ(r.err, message) << command;
      EXPECT_EQ(r.out, "") << command;
    }
  }
  EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), before);
}

TEST(ExportWithNumbers, PutsTheRecordsNumbersFirstInEveryFormat) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Brown", "Austin"}}}));
  // The deleted record's fields come out as slashes over their full width, 20 for LASTNAME and 15
  // for CITY, and not as "Jones" and "Denver". The deleted flag is 0 or 1 in CSV and TSV but false
  // or true in JSON lines, and only CSV ends its lines with a carriage return.
  const std::pair<const char*, std::string> cases[] = {
      {"csv", "record,LASTNAME,CITY,deleted\r\n1,Smith,Boston,0\r\n2,////////////////////,///////////////,1\r\n"
              "3,Brown,Austin,0\r\n"},
      {"tsv", "record\tLASTNAME\tCITY\tdeleted\n1\tSmith\tBoston\t0\n2\t////////////////////\t///////////////\t1\n"
              "3\tBrown\tAustin\t0\n"},
      {"jsonl", "{\"record\":1,\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\",\"deleted\":false}\n"
                "{\"record\":2,\"LASTNAME\":\"////////////////////\",\"CITY\":\"///////////////\",\"deleted\":true}\n"
                "{\"record\":3,\"LASTNAME\":\"Brown\",\"CITY\":\"Austin\",\"deleted\":false}\n"},
  };
  for (const auto& [format, rows] : cases) {
    const Ran r = run("export", {d.sales()}, [&](CommandLine& l) {
      give(l, "export", format);
      give(l, "with-numbers");
      give(l, "with-deleted");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, rows) << format;
  }
  // Brown is the only record taken but keeps number 3: the number is its place in the data, not a
  // count of exported rows. Without with-deleted the deleted member is absent.
  const Ran json = run("export", {d.sales()}, [](CommandLine& l) {
    give(l, "export", "json");
    give(l, "with-numbers");
    give(l, "where", "CITY=Aus");
  });
  EXPECT_EQ(json.out, "[\n{\"record\":3,\"LASTNAME\":\"Brown\",\"CITY\":\"Austin\"}\n]\n");
}

TEST(InfoWhere, CountsTheLiveRecordsItTakes) {
  FileDir d;
  writeDatabase(d.path(""), customers());
  // Records 1 and 5 are selected, since ~* takes "boston" as well as "Boston", while the line
  // above still counts all six data records.
  const Ran text = run("info", {d.sales()}, where({"CITY~*^boston$"}));
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\ndata records: 6\nselected:     2 of the live records (--where)\n"), std::string::npos)
      << text.out;
  // An empty text after = rules out no live record, so 5 are selected of 6: only the deleted Jones
  // is missing.
  const Ran json = run("info", {d.sales()}, [](CommandLine& l) {
    give(l, "info", "json");
    give(l, "where", "LASTNAME=");  // every live record
  });
  EXPECT_NE(json.out.find(",\"dataRecords\":6,\"selected\":5,"), std::string::npos) << json.out;
  EXPECT_EQ(run("info", {d.sales()}).out.find("selected"), std::string::npos);
}

TEST(Duplicates, ListsEachGroupOfLiveRecordsAlikeUnderTheKeys) {
  FileDir d;
  writeDatabase(d.path(""), customers());
  const Ran r = run("duplicates", {d.sales(), "LASTNAME"});
  EXPECT_EQ(r.status, 0) << r.err;
  // "Smith" and "Smith " alike (blanks aside), "Smïth" with them (accents aside); Jones is deleted.
  EXPECT_EQ(r.out, "group,record,LASTNAME,CITY\r\n1,1,Smith,Boston\r\n1,5,Smith,boston\r\n1,6,Smïth,Austin\r\n");
  // Adding CITY to the keys drops record 6, whose city is Austin, and leaves 1 and 5, whose cities
  // differ only in case. The key is typed in lower case, yet the header keeps the field's own
  // spelling.
  const Ran both = run("duplicates", {d.sales(), "lastname", "CITY"}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(both.out, "group,record,LASTNAME,CITY\r\n1,1,Smith,Boston\r\n1,5,Smith,boston\r\n");
  EXPECT_EQ(both.err, "tablorix: " + d.sales() + ": 1 group of the same keys, 2 records in them\n");
  // The keys in the other order find the same group, and the columns stay in the order of the
  // fields, not of the keys.
  const Ran none = run("duplicates", {d.sales(), "CITY", "LASTNAME"}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(none.out, "group,record,LASTNAME,CITY\r\n1,1,Smith,Boston\r\n1,5,Smith,boston\r\n");
  const Ran bad = run("duplicates", {d.sales(), "TOWN"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tablorix: " + d.sales() +
                         ": \"TOWN\" is no key: a KEY is the name of a field (LASTNAME, CITY), with :num or :date, "
                         ":desc, or both after it\n");
}

TEST(Duplicates, ANumericKeyComparesNumbers) {
  FileDir d;
  // 1.50 and 1.5 are one number but two texts, so they are a group only under :num. "x" and " x",
  // which are no numbers, are a group either way. The group number counts groups listed, so theirs
  // falls from 2 to 1 once the first pair no longer matches.
  writeDatabase(d.path(""), salesDatabase({{{"1.50", "a"}}, {{"1.5", "b"}}, {{"x", "c"}}, {{" x", "d"}}, {{"2", "e"}}}));
  EXPECT_EQ(run("duplicates", {d.sales(), "LASTNAME:num"}).out,
            "group,record,LASTNAME,CITY\r\n1,1,1.50,a\r\n1,2,1.5,b\r\n2,3,x,c\r\n2,4,\" x\",d\r\n");
  EXPECT_EQ(run("duplicates", {d.sales(), "LASTNAME"}).out, "group,record,LASTNAME,CITY\r\n1,3,x,c\r\n1,4,\" x\",d\r\n");
}

TEST(CreateLike, CopiesTheFieldsAndTheIndexLayoutWithoutRecords) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    FileDir d;
    DatabaseSpec old = customers();
    old.layout = layout;
    // A name with a byte beyond ASCII and a field of width 0 make the comparison of the two header
    // files below a test that unusual definitions are copied byte for byte.
    old.fields = {{"LASTNAME", 20}, {"M\x9A" "LLER", 15}, {"GAP", 0}};
    writeDatabase(d.path(""), old);
    // The name is given as "new" but the files are looked for as NEW, and the model is named by
    // its header file here and by the bare database name in the next run.
    const Ran r = run("create", {d.path("new")}, [&](CommandLine& l) { give(l, "like", d.path("SALES.HDR")); });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(d.read("NEW.HDR"), d.read("SALES.HDR"));
    EXPECT_EQ(d.read("NEW.DTA"), "");
    // The end marker alone, with digits where the number goes in the decimal layout.
    EXPECT_EQ(d.read("NEW.INX"), "\\     " + std::string(layout == IndexLayout::Decimal ? "0000" : "  "));
    // The first run has already made NEW, so this is refused with status 1. A model that cannot be
    // found gives status 2 instead, and must leave no header behind.
    const Ran again = run("create", {d.path("NEW")}, [&](CommandLine& l) { give(l, "like", d.sales()); });
    EXPECT_EQ(again.status, 1);
    const Ran missing = run("create", {d.path("OTHER")}, [&](CommandLine& l) { give(l, "like", d.path("NONE")); });
    EXPECT_EQ(missing.status, 2) << missing.err;
    EXPECT_FALSE(d.exists("OTHER.HDR"));
  }
}

TEST(ImportJson, TakesTheExportsJsonBackAndTellsWhatIsWrong) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({}));
  // The second object has its members in the other order, a number and a null: values go to fields
  // by name, 7 is stored as its digits and null as an empty field, which exports as ",7".
  d.write("in.json", "[\n{\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\"},\n{\"CITY\":7,\"LASTNAME\":null}\n]\n");
  const Ran r = run("import", {d.sales(), d.path("in.json")}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": 2 records added from " + d.path("in.json") + " (JSON)\n");
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nSmith,Boston\r\n,7\r\n");
  // Taken after the successful import, so the comparison at the end covers the three failing ones
  // together.
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  // The first line is valid and the fault is on the second, so the unchanged files at the end also
  // show that Jones was not added on the way. Character 27 is the brace that opens the value of
  // CITY, counted from 1 within its line.
  d.write("bad.txt", "{\"LASTNAME\":\"Jones\"}\n{\"LASTNAME\":\"Gray\",\"CITY\":{\"zip\":\"1\"}}\n");
  const Ran bad = run("import", {d.sales(), d.path("bad.txt")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tablorix: " + d.path("bad.txt") +
                         ":2: character 27: the value of \"CITY\" is an object, which a field cannot hold\n");
  d.write("unknown.jsonl", "{\"LASTNAME\":\"Jones\",\"TOWN\":\"x\"}\n");
  const Ran unknown = run("import", {d.sales(), d.path("unknown.jsonl")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "tablorix: " + d.path("unknown.jsonl") + ":1: column 2: \"TOWN\" is not a field of the database (its fields: "
                             "LASTNAME, CITY; --ignore-unknown leaves out the columns that name none)\n");
  // Named, the format is not guessed: a CSV file read as JSON is told as such.
  d.write("rows.csv", "LASTNAME,CITY\r\nGray,Reno\r\n");
  const Ran named = run("import", {d.sales(), d.path("rows.csv")}, [](CommandLine& l) { give(l, "import", "json"); });
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "tablorix: " + d.path("rows.csv") + ":1: character 1: an object expected, one to a line\n");
  EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), before);
}

}  // namespace
}  // namespace tablorix::testing
