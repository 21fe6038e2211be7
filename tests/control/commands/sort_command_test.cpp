// --sort: the keys as a user names them, what it refuses, what -v says, and the order the
// editor then browses in.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/database_check.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// NAME, a field whose own name ends in what a key may end in, and a number.
const std::vector<FieldSpec> kFields = {{"NAME", 6}, {"A:DESC", 2}, {"N", 4}};

// Runs the export command and cuts the first field out of each CSV row, so the result lists the
// names in the order the index gives them. A name must hold no comma, since the cut is made at the
// first one.
std::vector<std::string> namesExported(const FileDir& d) {
  std::vector<std::string> names;
  const std::string csv = run("export", {d.sales()}).out;
  // The first CRLF ends the heading line. Each row, the last one included, must end in CRLF: after
  // the last row the position found plus 2 equals csv.size(), which ends the loop.
  for (size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2)
    names.push_back(csv.substr(at, csv.find(',', at) - at));
  return names;
}

// NAME sorts without regard to case: by bytes, "Bob" and "Dee" would stand before "ann". With
// :num, N runs 1, 2, 9, 10. The key a:desc is matched against whole field names first, so it means
// the field A:DESC and sorts upward: a, b, z, z. Only a second :desc turns it round, and NAME then
// puts ann before Dee, which share the z.
TEST(SortCommand, TakesTheKeysAsNamedAndTheirSuffixesInAnyOrderAndCase) {
  const struct {
    std::vector<std::string> keys;
    std::vector<std::string> names;
  } cases[] = {
      {{"name"}, {"ann", "Bob", "cy", "Dee"}},
      {{" Name "}, {"ann", "Bob", "cy", "Dee"}},
      {{"NAME:desc"}, {"Dee", "cy", "Bob", "ann"}},
      {{"n:num"}, {"cy", "Dee", "Bob", "ann"}},
      {{"N:NUM:DESC"}, {"ann", "Bob", "Dee", "cy"}},
      {{"N:desc:num"}, {"ann", "Bob", "Dee", "cy"}},
      {{"N"}, {"cy", "ann", "Dee", "Bob"}},  // as text: "1", "10", "2", "9"
      {{"a:desc"}, {"Bob", "cy", "ann", "Dee"}},       // the field itself
      {{"a:desc:desc", "NAME"}, {"ann", "Dee", "cy", "Bob"}},
  };
  for (const auto& c : cases) {
    // Each case needs its own directory: a sort rewrites the index, so a shared database would
    // start a case from the order the one before it left.
    FileDir d;
    DatabaseSpec db;
    db.fields = kFields;
    db.records = {{{"Bob", "a", "9"}}, {{"ann", "z", "10"}}, {{"cy", "b", "1"}}, {{"Dee", "z", "2"}}};
    writeDatabase(d.path(""), db);
    std::vector<std::string> operands = {d.sales()};
    operands.insert(operands.end(), c.keys.begin(), c.keys.end());
    const Ran r = run("sort", operands);
    EXPECT_EQ(r.status, 0) << c.keys[0] << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "") << c.keys[0];
    EXPECT_EQ(namesExported(d), c.names) << c.keys[0];
    // The names could come out right from an index that is otherwise damaged, so the check must
    // also find nothing.
    EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings.empty()) << c.keys[0];
  }
}

// A :date key reads the dates people write, and sorts a value that is no date after them.
TEST(SortCommand, SortsByDatesInTheFormsPeopleWriteThem) {
  FileDir d;
  DatabaseSpec db;
  db.fields = {{"NAME", 6}, {"DAY", 10}};
  // The two-digit years fall on both sides of 2000: 69 must sort before 01-01-2000, and 00 after
  // it but before 2024.
  db.records = {{{"none", "soon"}}, {{"late", "2024-02-29"}}, {{"old", "12/31/69"}}, {{"mid", "1-5-00"}},
                {{"y2k", "01-01-2000"}}};
  writeDatabase(d.path(""), db);
  // Both keys sort the same database, the second starting from the first one's order. :desc turns
  // round the dates alone: "soon" stays last both times.
  for (const auto& [key, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"DAY:date", {"old", "y2k", "mid", "late", "none"}},
           {"day:desc:date", {"late", "mid", "y2k", "old", "none"}},
       }) {
    const Ran r = run("sort", {d.sales(), key});
    EXPECT_EQ(r.status, 0) << key << ": " << r.err;
    EXPECT_EQ(namesExported(d), names) << key;
  }
}

// With --decimal-comma a :num key reads numbers as much of Europe writes them.
TEST(SortCommand, ReadsNumbersWithADecimalCommaWhenAsked) {
  FileDir d;
  DatabaseSpec db;
  db.fields = {{"NAME", 6}, {"SUM", 10}};
  db.records = {{{"big", "1.234,56"}}, {{"neg", "-129,32"}}, {{"small", "12,5"}}, {{"word", "n/a"}}, {{"int", "99"}}};
  writeDatabase(d.path(""), db);
  // With the option the values read as 1234.56, -129.32, 12.5 and 99, while "n/a" is no number and
  // goes last.
  const Ran comma = run("sort", {d.sales(), "SUM:num"}, [](CommandLine& l) { give(l, "decimal-comma"); });
  EXPECT_EQ(comma.status, 0) << comma.err;
  EXPECT_EQ(namesExported(d), (std::vector<std::string>{"neg", "small", "int", "big", "word"}));
  // Without it "1.234,56" and "-129,32" are no numbers.
  EXPECT_EQ(run("sort", {d.sales(), "SUM:num"}).status, 0);
  // Now 99 alone counts as a number and leads. The rest follow as text: "-" sorts before "1", and
  // "1." before "12".
  EXPECT_EQ(namesExported(d), (std::vector<std::string>{"int", "neg", "big", "small", "word"}));
}

TEST(SortCommand, RefusesAKeyThatNamesNoFieldAndChangesNothing) {
  FileDir d;
  DatabaseSpec db;
  db.fields = kFields;
  db.records = {{{"Bob", "a", "9"}}, {{"ann", "z", "10"}}};
  writeDatabase(d.path(""), db);
  const std::string inx = d.read("SALES.INX");
  for (const std::string key : {"CITY", "N:num:num", "N:up", "NAME:", ":num", "N:num:date", "N:date:date"}) {
    // The good key NAME comes first, so a command that acted on its keys one by one would have
    // changed the index before it met the bad one.
    const Ran r = run("sort", {d.sales(), "NAME", key});
    EXPECT_EQ(r.status, 1) << key;
    EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": \"" + key +
                         "\" is no key: a KEY is the name of a field (NAME, A:DESC, N), with :num or :date, :desc, or both after it\n");
    EXPECT_EQ(d.read("SALES.INX"), inx) << key;
    // A sort that writes keeps the old index under this name, so its absence shows that the
    // refusal came before any writing.
    EXPECT_FALSE(d.exists("SALES.INX.~1~")) << key;
  }
}

TEST(SortCommand, SaysWhatItDidWhenAskedAndTheEditorBrowsesInTheNewOrder) {
  Harness h;
  writeSales(h, salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Brown", "Austin"}},
                               {{"adams", "Reno"}}}));
  const std::string sales = (h.dir.path / "SALES").string();
  const std::string inx = h.readFile("SALES.INX");
  const Ran sorted = run("sort", {sales, "LASTNAME"}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(sorted.status, 0);
  EXPECT_EQ(sorted.out, "");
  EXPECT_EQ(sorted.err, "tablorix: " + sales + ": 3 entries in order, 1 deleted or without a record after them; the old "
                        "index is " + (h.dir.path / "SALES.INX.~1~").string() + "\n");
  EXPECT_EQ(h.readFile("SALES.INX.~1~"), inx);
  // The key differs from the first only in case, so it asks for the order already there; the index
  // must be recognised as sorted and left alone.
  const Ran again = run("sort", {sales, "lastname"}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(again.err, "tablorix: " + sales + ": 3 entries in order, 1 deleted or without a record after them; they "
                       "were in that order already, and nothing was written\n");
  h.run({"sales"}, {"PgDn", "PgDn", "Esc", "E"});
  // Wait 0 shows the first record and each PgDn the next; deleted Jones does not appear. The
  // columns compared are exactly as wide as the name: 14 to 18 for "adams".
  for (const auto& [wait, name] : std::vector<std::pair<size_t, std::string>>{{0, "adams"}, {1, "Brown"}, {2, "Smith"}})
    EXPECT_EQ(rowText(h.shownAtWait(wait), 3, 14, 13 + static_cast<int>(name.size())), name) << wait;
}

}  // namespace
}  // namespace tablorix::testing
