/*
 * Runs create, export, import, check, repair and pack through runDatabaseCommand on real files,
 * and compares the status, the text of both streams and the bytes left on disk. The local run()
 * builds the command line and returns what came out as a Ran. The expected status is 0 for
 * success, 1 for a refusal or a problem found, and 2 for a file that does not exist. Tests share
 * no files, since each has its own FileDir, but inside a test the order counts: later commands
 * work on what earlier ones wrote.
 */
#include "control/database_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The status starts at -1, which no test expects, and the two streams stay apart so that a test
// can tell results from messages.
struct Ran {
  int status = -1;
  std::string out, err;
};

// The options callback runs after the command and operands are set, so it can add to or change
// them; without one the other settings keep their CommandLine defaults.
Ran run(Command command, std::vector<std::string> operands, const std::function<void(CommandLine&)>& options = {}) {
  CommandLine line;
  line.command = command;
  line.operands = std::move(operands);
  if (options) options(line);
  StringOutput out, err;
  Ran r;
  r.status = runDatabaseCommand(line, out, err);
  r.out = out.text;
  r.err = err.text;
  return r;
}

TEST(CreateCommand, MakesTheFilesFromFieldWidthOperandsInCapitals) {
  FileDir d;
  // The width follows the last colon, so "a:b:2" is a field named a:b of width 2. The small
  // letters of the path become capitals in the file names, but those of the field name stay.
  const Ran r = run(Command::Create, {d.path("sales"), "LASTNAME:20", "CITY:15", "a:b:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(d.read("SALES.HDR"), headerFile({{"LASTNAME", 20}, {"CITY", 15}, {"a:b", 2}}));
  EXPECT_EQ(run(Command::Export, {d.path("sales")}).out, "LASTNAME,CITY,a:b\r\n");
}

TEST(CreateCommand, RefusesWithAMessageAndStatus1) {
  FileDir d;
  const std::string sales = d.path("SALES");
  // "NAME:x" fails as an operand, because its width is no number; "NAME:66" can be read and fails
  // later, at the range check, which therefore reports the field's number.
  const struct {
    std::vector<std::string> operands;
    std::string message;
  } cases[] = {
      {{sales, "NAME"}, sales + ": \"NAME\": FIELD:WIDTH expected, the width a number from 0 to 65"},
      {{sales, "NAME:x"}, sales + ": \"NAME:x\": FIELD:WIDTH expected, the width a number from 0 to 65"},
      {{sales, "NAME:66"}, sales + ": field 1 (\"NAME\"): width 66; 0 to 65 allowed"},
      {{sales, "A,B:6"}, sales + ": field 1 (\"A,B\"): a name has at most 12 characters, no blank at either end, and "
                                 "no comma, double quote or control character"},
      {{sales, "\xE2\x82\xAC:6"}, sales + ": field name \"€\": character 1 is not in code page 437"},
      {{sales}, sales + ": 0 fields; 1 to 22 allowed"},
  };
  for (const auto& c : cases) {
    const Ran r = run(Command::Create, c.operands);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tablorix: " + c.message + "\n");
    EXPECT_FALSE(d.exists("SALES.HDR"));
  }
  // The existing file differs in case from the SALES.DTA that would be made, and still blocks the
  // command; the message gives its name as found.
  d.write("sales.dta", "");
  const Ran exists = run(Command::Create, {sales, "NAME:6"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, "tablorix: " + d.path("sales.dta") + ": exists already; --create makes only new databases\n");
}

TEST(CreateCommand, TakesNamesAndWidthsFromACsvFile) {
  FileDir d;
  // Widths come from the values, counted in characters after trimming blanks: Müller is 7 bytes of
  // UTF-8 but 6 characters, and "Los Angeles  " counts 11, not 13. A column without values gets
  // width 1, however long its heading.
  d.write("people.csv", "NAME , CITY,EMPTY\r\nM\xC3\xBCller,Rome,\r\nAl,\"Los Angeles  \",\r\n");
  const Ran r = run(Command::Create, {d.path("PEOPLE")}, [&](CommandLine& l) { l.fieldsFrom = d.path("people.csv"); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("PEOPLE.HDR"), headerFile({{"NAME", 6}, {"CITY", 11}, {"EMPTY", 1}}));
  EXPECT_EQ(run(Command::Import, {d.path("PEOPLE"), d.path("people.csv")}).status, 0);
  EXPECT_EQ(d.read("PEOPLE.DTA"), dataRecord({{"N", 6}, {"C", 11}, {"E", 1}}, {"M\x81ller", "Rome", ""}) +
                                      dataRecord({{"N", 6}, {"C", 11}, {"E", 1}}, {"Al", "Los Angeles", ""}));
}

TEST(ExportCommand, WritesToTheStreamGivenAndSharesTheLockOnlyWithReaders) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran csv = run(Command::Export, {d.sales()}, [](CommandLine& l) { l.exportFormat = ExportFormat::JsonLines; });
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "{\"LASTNAME\":\"Smith\",\"CITY\":\"Boston\"}");
  {
    // The reader must be gone before the editor loads the same database below, hence the inner
    // block.
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{IndexLayout::Decimal, true});
    EXPECT_EQ(run(Command::Export, {d.sales()}).status, 0);
  }
  d.write("in.csv", "Ann,Rome\n");
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  LoadedDatabase editor;
  load(editor, d.sales());
  // Against an editor even the commands that only read are refused. All five get the same operands
  // and options, though in.csv and its missing heading matter to the import alone.
  for (const Command c : {Command::Export, Command::Import, Command::Check, Command::Repair, Command::Pack}) {
    const Ran r = run(c, {d.sales(), d.path("in.csv")}, [](CommandLine& l) { l.noHeader = true; });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tablorix: " + d.sales() + ": in use by another program (the editor or a command)\n");
  }
  EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), before);
}

TEST(ExportCommand, RefusesWhatTheLoadRefuses) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  // One whole entry, four key characters and the number 0001, with no end marker after it. The
  // load fails before any row is written, so the output stays empty.
  d.write("SALES.INX", "SmBo0001");
  const Ran r = run(Command::Export, {d.sales()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("SALES.INX") +
                       ": the index has no end marker among its first 4000 entries (--check tells more, --repair "
                       "rebuilds it)\n");
  EXPECT_EQ(r.out, "");
}

TEST(ImportCommand, NamesTheFileAndLineOfBadInput) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("in.csv", "LASTNAME,CITY\r\nAnn,Rome\r\nBob,Bo\xE2\x82\xAC\r\n");
  const Ran r = run(Command::Import, {d.sales(), d.path("in.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("in.csv") + ":3: column 2 (CITY): character 3, U+20AC \"€\", is not in code page 437\n");
  const Ran latin = run(Command::Import, {d.sales(), d.path("in.csv")}, [](CommandLine& l) { l.codePage = 858; });
  EXPECT_EQ(latin.status, 0) << latin.err;
  // Records are 36 bytes (20 + 15 + 1). Bob is the fifth, after three old ones and Ann, so his
  // city starts at 4 * 36 + 20 = 164. Had the refused run kept Ann, he would stand one record
  // further on.
  EXPECT_EQ(d.read("SALES.DTA").substr(4 * 36 + 20, 3), "Bo\xD5");
  const Ran missing = run(Command::Import, {d.sales(), d.path("none.csv")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tablorix: " + d.path("none.csv") + ": No such file or directory\n");
}

TEST(CheckCommand, PrintsAFindingALineAndTheSummary) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran clean = run(Command::Check, {d.sales()});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, d.sales() + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");
  // The entries before the marker remain readable, so the summary still counts all three; the
  // finding goes to the output stream, not the error stream.
  d.write("SALES.INX", d.read("SALES.INX") + "xy");
  const Ran damaged = run(Command::Check, {d.sales()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, d.path("SALES.INX") + ": 2 bytes after the end marker\n" + d.sales() +
                             ": 1 problem; 3 entries (3 live, 0 deleted), 3 data records\n");
  EXPECT_EQ(damaged.err, "");
}

TEST(RepairAndPackCommands, SayWhatTheyDidAndFailWithTheFilesName) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}}));
  const Ran repair = run(Command::Repair, {d.sales()});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.out, d.sales() + ": index rebuilt: 1 records, decimal record numbers; the old index is " +
                            d.path("SALES.INX.BAK") + "\n");
  // The repair dropped the deleted entry from the index but left its record in the data file; the
  // pack is what leaves that record out.
  const Ran pack = run(Command::Pack, {d.sales()});
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out, d.sales() + ": packed: 1 records, 1 left out, decimal record numbers; the old data file is " +
                          d.path("SALES.DTA.BAK") + " and the old index " + d.path("SALES.INX.BAK") + "\n");
  const Ran missing = run(Command::Repair, {d.path("OTHER")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tablorix: " + d.path("OTHER.HDR") + ": No such file or directory\n");
}

}  // namespace
}  // namespace tablorix::testing
