// --export: the rows on the stream given, the lock it shares, and what the load refuses.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// One directory goes through three states: no holder, a reader loaded, an editor loaded. The first
// two expect status 0, the third 75 from all seven commands, with index and data unchanged at the
// end.
TEST(ExportCommand, WritesToTheStreamGivenAndSharesTheLockOnlyWithReaders) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran csv = run("export", {d.sales()}, [](CommandLine& l) { give(l, "export", "jsonl"); });
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "{\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\"}");
  {
    // The reader has its own block so that it is destroyed before the editor below loads the same
    // files.
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(run("export", {d.sales()}).status, 0);
  }
  d.write("in.csv", "Ann,Rome\n");
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  LoadedDatabase editor;
  load(editor, d.sales());
  // Each command gets the same operands and option, fitting or not: sort is handed a file path in
  // place of a field name and must still answer 75, so the database in use has to be told before
  // such an operand is.
  for (const char* c : {"export", "import", "info", "sort", "check", "repair", "pack"}) {
    const Ran r = run(c, {d.sales(), d.path("in.csv")}, [](CommandLine& l) { give(l, "no-header"); });
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.err, heldByThisProcess(d.sales()));
  }
  EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), before);
}

// CSV and TSV in the shapes other programs want: a byte-order mark, LF line ends, no header row.
TEST(ExportCommand, WritesTheShapesOtherProgramsWant) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Malm\x94"}}}));
  // The options of a case are added one by one to a plain export. Position matters: the fifth
  // case, cases[4], is written to a file and imported further down.
  const struct {
    std::vector<std::pair<std::string, std::optional<std::string>>> options;
    std::string out;
  } cases[] = {
      {{}, "LASTNAME,CITY\r\nSmith,Malmö\r\n"},
      {{{"bom", {}}}, "\xEF\xBB\xBFLASTNAME,CITY\r\nSmith,Malmö\r\n"},
      {{{"lf", {}}}, "LASTNAME,CITY\nSmith,Malmö\n"},
      {{{"no-header", {}}}, "Smith,Malmö\r\n"},
      {{{"no-header", {}}, {"lf", {}}, {"bom", {}}, {"delimiter", ";"}}, "\xEF\xBB\xBFSmith;Malmö\n"},
      {{{"export", "tsv"}, {"no-header", {}}, {"bom", {}}}, "\xEF\xBB\xBFSmith\tMalmö\n"},
  };
  for (const auto& c : cases) {
    const Ran r = run("export", {d.sales()}, [&](CommandLine& l) {
      for (const auto& [name, value] : c.options) give(l, name, value);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // What it writes imports again, the mark and the LF line ends and all.
  d.write("back.csv", cases[4].out);
  const Ran back = run("import", {d.sales(), d.path("back.csv")}, [](CommandLine& l) {
    give(l, "no-header");
    give(l, "delimiter", ";");
  });
  EXPECT_EQ(back.status, 0) << back.err;
  // The second row equals the first, so ö came back from UTF-8 as the byte 0x94 it was exported
  // from.
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nSmith,Malmö\r\nSmith,Malmö\r\n");
}

TEST(ExportCommand, RefusesWhatTheLoadRefuses) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  // One whole entry of 8 characters and nothing after it: the missing end marker is what the load
  // stops at.
  d.write("SALES.INX", "SmBo0001");
  const Ran r = run("export", {d.sales()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("SALES.INX") +
                       ": the index has no end marker among its first 4000 entries (--check tells more, --repair "
                       "rebuilds it)\n");
  EXPECT_EQ(r.out, "");
}

// --export=FORMAT names its format in any case; without one, CSV.
TEST(ExportCommand, WritesTheFormatNamedInAnyCase) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  // Output is cut at its first line feed, so the CSV cases keep the carriage return of their CRLF,
  // while TSV and JSON Lines end in LF alone and JSON shows just the bracket that opens its array.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "LASTNAME,CITY\r"},
      {"CSV", "LASTNAME,CITY\r"},
      {"Tsv", "LASTNAME\tCITY"},
      {"JSON", "["},
      {"jsonL", "{\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\"}"},
  };
  for (const auto& [format, firstLine] : cases) {
    const Ran r = run("export", {d.sales()}, [&](CommandLine& l) {
      if (format) give(l, "export", *format);
    });
    EXPECT_EQ(r.status, 0) << format.value_or("none");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), firstLine) << format.value_or("none");
  }
}

TEST(ExportCommand, TakesADelimiterAndSaysWhatItWroteWhenAsked) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith; Jr.", "Boston"}}, {{"Jones", "Denver"}, true}}));
  const Ran r = run("export", {d.sales()}, [](CommandLine& l) {
    give(l, "delimiter", ";");
    give(l, "with-deleted");
    give(l, "verbose");
  });
  EXPECT_EQ(r.status, 0);
  // The first name is quoted because it holds the delimiter. The deleted record comes out as its
  // fill, 20 and 15 slashes for the two field widths, with 1 in the added column.
  EXPECT_EQ(r.out, "LASTNAME;CITY;deleted\r\n\"Smith; Jr.\";Boston;0\r\n////////////////////;///////////////;1\r\n");
  EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": 2 records exported, 1 of them deleted\n");
  // A command that tells nothing of its own says that it was done.
  const Ran check = run("check", {d.sales()}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(check.err, "tablorix: " + d.sales() + ": --check done\n");
}

}  // namespace
}  // namespace tablorix::testing
