// --export: the rows on the stream given, the lock it shares, and what the load refuses.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(ExportCommand, WritesToTheStreamGivenAndSharesTheLockOnlyWithReaders) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran csv = run("export", {d.sales()}, [](CommandLine& l) { give(l, "export", "jsonl"); });
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "{\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\"}");
  {
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(run("export", {d.sales()}).status, 0);
  }
  d.write("in.csv", "Ann,Rome\n");
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  LoadedDatabase editor;
  load(editor, d.sales());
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
  EXPECT_EQ(run("export", {d.sales()}).out, "LASTNAME,CITY\r\nSmith,Malmö\r\nSmith,Malmö\r\n");
}

TEST(ExportCommand, RefusesWhatTheLoadRefuses) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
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
  EXPECT_EQ(r.out, "LASTNAME;CITY;deleted\r\n\"Smith; Jr.\";Boston;0\r\n////////////////////;///////////////;1\r\n");
  EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": 2 records exported, 1 of them deleted\n");
  // A command that tells nothing of its own says that it was done.
  const Ran check = run("check", {d.sales()}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(check.err, "tablorix: " + d.sales() + ": --check done\n");
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// -o FILE: the rows in FILE, in the place of the old one once whole, with its mode; standard
// output keeps nothing but what -o - asks for.
TEST(ExportCommand, WritesItsRowsWholeInTheFileNamed) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const std::string rows = run("export", {d.sales()}).out;
  d.write("out.csv", "old rows\n");
  chmod(d.path("out.csv").c_str(), 0640);
  const std::vector<std::string> lines[] = {{"--export", d.sales(), "--output=" + d.path("out.csv")},
                                            {"--export", d.sales(), "-o", d.path("out.csv")},
                                            {"-o" + d.path("out.csv"), "--export", d.sales()}};
  for (const std::vector<std::string>& words : lines) {
    d.write("out.csv", "old rows\n");
    StringOutput out, err;
    EXPECT_EQ(runDataCommand(parseCommandLine(words), out, err, systemFileCalls()), 0) << err.text;
    EXPECT_EQ(out.text, "") << words[2];
    EXPECT_EQ(d.read("out.csv"), rows) << words[2];
  }
  struct stat st {};
  ASSERT_EQ(stat(d.path("out.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX", "out.csv"}));
  EXPECT_EQ(run("export", {d.sales()}, [](CommandLine& l) { give(l, "output", "-"); }).out, rows);
}

// An export that is refused or fails leaves the old file as it was and nothing beside it.
TEST(ExportCommand, RefusedOrFailedLeavesTheOldFileAndNothingElse) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("out.csv", "old rows\n");
  const std::vector<std::string> names = d.names();
  const auto exportTo = [&](const std::string& file) {
    return run("export", {d.sales()}, [&](CommandLine& l) { give(l, "output", d.path(file)); });
  };
  {
    LoadedDatabase editor;
    load(editor, d.sales());
    EXPECT_EQ(exportTo("out.csv").status, 75) << "in use";
  }
  {
    FileSizeLimit limit(20);  // a disk that fills part-way
    const Ran r = exportTo("out.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tablorix: " + d.path("out.csv.~NEW~") + ": File too large\n");
  }
  EXPECT_EQ(d.read("out.csv"), "old rows\n");
  EXPECT_EQ(d.names(), names);
  const std::string index = d.read("SALES.INX");
  d.write("SALES.INX", index.substr(0, 4) + "0099" + index.substr(8));  // an entry past the data
  const Ran refused = exportTo("new.csv");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(d.names(), names) << "no file made for rows that would be wrong";
}

// FILE is never one of the database's own files, under any name: they are refused, and stay.
TEST(ExportCommand, RefusesToReplaceAFileOfTheDatabase) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  ASSERT_EQ(link(d.path("SALES.HDR").c_str(), d.path("fields.txt").c_str()), 0);
  const std::string before = d.read("SALES.HDR") + d.read("SALES.INX") + d.read("SALES.DTA");
  for (const char* file : {"SALES.DTA", "SALES.INX", "SALES.HDR", "fields.txt"}) {
    const Ran r = run("export", {d.sales()}, [&](CommandLine& l) { give(l, "output", d.path(file)); });
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.err, "tablorix: " + d.path(file) + ": is a file of the database " + d.sales() +
                         ": -o names a file the results are to replace\n")
        << file;
  }
  EXPECT_EQ(d.read("SALES.HDR") + d.read("SALES.INX") + d.read("SALES.DTA"), before);
  EXPECT_FALSE(d.exists("SALES.DTA.~NEW~"));
}

}  // namespace
}  // namespace tablorix::testing
