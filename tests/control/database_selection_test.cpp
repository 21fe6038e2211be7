/*
 * Runs the whole program on a scripted console and checks how a database name reaches it, from the
 * command line or from the first prompt, and what the screen shows as a result. Most tests write a
 * small database into the harness's directory, give run() the arguments and keys, and then read
 * the screens captured at the key waits. An accepted command-line name leads straight to browsing,
 * while a typed one stops at a pause below the load report. Blanks in the command tail are tested
 * by calling selectDatabaseName directly. The last four tests cover loads that fail or find no
 * records.
 */
#include "control/database_selection.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

std::string row(const TextScreen& s, int r) { return trimmedRow(s, r); }

const std::string kTitleLine = "TABLORIX              Edit PC-FILE Database                V1.3       14 Apr 85";

TEST(DatabaseSelection, TypedNameShowsTheWholeLoadReportAndPauses) {
  Harness h;
  writeSales(h, threeSales());
  auto r = h.run({}, {"sales", "Enter", "x"});
  EXPECT_TRUE(r.scriptEnded);
  // Waits are counted from 0, one for each key: the five letters take 0 to 4, Enter takes 5, and
  // the pause waits for "x" at 6. Wait 7 is then the browse screen.
  const TextScreen& pause = h.shownAtWait(6);
  const std::vector<std::string> expected = {
      kTitleLine,
      "                         A terminal port",
      "",
      "Enter database name (without extension)? sales",
      "",
      "Loading HDR file",
      "Number of fields per record: 2",
      "Length of data records:      36",
      "Length of index records:     8",
      "",
      "Loading INX file  3",
      "Records in database:         3          31968  bytes free.",
  };
  // Screen rows count from 1 and the expected lines from 0, hence the i + 1.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(row(pause, i + 1), expected[static_cast<size_t>(i)]) << "row " << i + 1;
  EXPECT_EQ(row(pause, 25), "Press any key to continue:");
  EXPECT_EQ(cellAt(pause, 1, 1).attribute, 11);
  EXPECT_EQ(cellAt(pause, 2, 30).attribute, 9);
  EXPECT_EQ(cellAt(pause, 7, 1).attribute, 2);
  EXPECT_EQ(h.program.nameSource, NameSource::FirstPrompt);
  EXPECT_EQ(h.program.databaseName, "SALES");
  // After the pause the browse screen with the first record.
  const TextScreen& browse = h.shownAtWait(7);
  EXPECT_EQ(rowText(browse, 1, 1, 25), "Record # 1               ");
  EXPECT_EQ(rowText(browse, 3, 14, 33), leftJustify("Smith", 20));
}

TEST(DatabaseSelection, BackspaceEditsTheTypedName) {
  Harness h;
  writeSales(h, threeSales());
  h.run({}, {"salx", "Backspace", "es", "Enter"});
  EXPECT_EQ(h.program.databaseName, "SALES");
  // The four letters take waits 0 to 3 and Backspace takes 4, so wait 5 shows the prompt with the
  // "x" already gone.
  EXPECT_EQ(row(h.shownAtWait(5), 4), "Enter database name (without extension)? sal");
}

TEST(DatabaseSelection, KeysThatTypeNothingAreRefusedAtThePrompt) {
  Harness h;
  writeSales(h, threeSales());
  // F1, Unknown and Left each sound one short tone and leave the text alone, so the letters around
  // them still join to "sales".
  h.run({}, {"sa", "F1", "Unknown", "Left", "les", "Enter"});
  EXPECT_EQ(h.shortTones(), 3);
  EXPECT_EQ(h.program.databaseName, "SALES");
}

TEST(DatabaseSelection, NameFromTheCommandLineNeitherPromptsNorPauses) {
  Harness h;
  writeSales(h, threeSales());
  auto r = h.run({"sales"}, {});
  EXPECT_TRUE(r.scriptEnded);
  // With no keys in the script the run ends at its first wait. Exactly one captured wait therefore
  // proves that neither a prompt nor a pause came before browsing.
  ASSERT_EQ(h.backend.shownAtKeyWait.size(), 1u);  // the first key wait is the browse screen
  EXPECT_EQ(rowText(h.lastWait(), 1, 1, 37), "Record # 1               Data Base - ");
  EXPECT_EQ(h.program.nameSource, NameSource::CommandLine);
  EXPECT_FALSE(h.everShown(4, "Enter database name"));
}

TEST(DatabaseSelection, OptionSlash3SelectsTheBinaryLayout) {
  DatabaseSpec db = threeSales();
  // The files are written in the layout that /3 asks for, so finding "Smith" on the browse screen
  // shows that the index was also read that way.
  db.layout = IndexLayout::Binary;
  {
    Harness h;
    writeSales(h, db);
    h.run({"sales/3"}, {});
    EXPECT_EQ(h.program.db.index.layout, IndexLayout::Binary);
    EXPECT_EQ(h.program.databaseName, "SALES");
    EXPECT_EQ(rowText(h.lastWait(), 3, 14, 18), "Smith");
  }
  for (const char* asked : {"sales.hdr/3", "SALES.DTA /3"}) {
    Harness h;  // right after a file's name too
    writeSales(h, db);
    h.run({asked}, {});
    EXPECT_EQ(h.program.db.index.layout, IndexLayout::Binary) << asked;
    EXPECT_EQ(h.program.databaseName, "SALES") << asked;
  }
  {
    Harness h;  // a tail of only "/3": the prompt, and the typed database read as Binary
    writeSales(h, db);
    h.run({"/3"}, {"sales", "Enter"});
    EXPECT_EQ(row(h.shownAtWait(0), 4), "Enter database name (without extension)?");
    // The script stops at the pause, where the load report is still on screen. A binary index
    // record is 6 bytes long here, against 8 for the same fields in the decimal layout.
    EXPECT_EQ(row(h.lastWait(), 9), "Length of index records:     6");
    EXPECT_EQ(h.program.db.index.layout, IndexLayout::Binary);
  }
}

TEST(DatabaseSelection, CommandTailBlanks) {
  Harness h;
  // This test does not go through run(), so the console gets its backend by hand.
  h.program.console.backend = &h.backend;
  const auto selected = [&](const std::string& tail) {
    return selectDatabaseName(h.program.console, h.program.nameSource, tail);
  };
  // Only the first blank of the tail is dropped, so a name after two blanks keeps one in front.
  EXPECT_EQ(selected("  sales").name, " SALES");  // the second blank stays
  const SelectedName binary = selected(" sales /3");
  EXPECT_EQ(binary.name, "SALES");  // the blank before /3 is dropped
  EXPECT_EQ(binary.layout, IndexLayout::Binary);
  const SelectedName inside = selected(" /data/3rd/sales");
  EXPECT_EQ(inside.name, "/DATA/3RD/SALES");  // "/3" inside the name selects nothing
  EXPECT_EQ(inside.layout, IndexLayout::Decimal);
  EXPECT_EQ(h.program.nameSource, NameSource::CommandLine);
}

TEST(DatabaseSelection, TypedNamesHaveTheirLettersUpperCased) {
  // Only letters may change. The braces come right after "z" in ASCII, so a conversion that took
  // 32 from their codes too would turn "{" into "[".
  const std::pair<std::string, std::string> cases[] = {
      {"my_db", "MY_DB"},
      {"c:\\data\\x", "C:\\DATA\\X"},
      {"{z}", "{Z}"},
  };
  for (const auto& [typed, name] : cases) {
    Harness h;
    auto r = h.run({}, {"Text:" + typed, "Enter"});
    EXPECT_EQ(h.program.databaseName, name) << typed;
    EXPECT_EQ(r.exitStatus, exit_status::ErrorReport) << typed;  // no such header file
  }
}

TEST(DatabaseSelection, TypedNameWithADotStartsOver) {
  Harness h;
  auto r = h.run({}, {"a.b", "Enter", "Text:x"});
  EXPECT_TRUE(r.scriptEnded);
  // "a.b" takes waits 0 to 2 and Enter takes 3, so wait 4 is the fresh prompt before "x" is typed.
  // Row 6, where the loading line would stand, is empty because no load was started.
  const TextScreen& again = h.shownAtWait(4);
  EXPECT_EQ(row(again, 1), kTitleLine);
  EXPECT_EQ(row(again, 4), "Enter database name (without extension)?");
  EXPECT_EQ(row(again, 6), "");
  EXPECT_FALSE(h.fileExists("A.B.HDR"));
  EXPECT_FALSE(h.fileExists("A.B.INX"));
}

TEST(DatabaseSelection, NameWithADotOnTheCommandLineAsksForAName) {
  Harness h;
  writeSales(h, threeSales());
  // The ending "x" belongs to none of the database's files, so the argument is dropped and the
  // prompt appears at wait 0. The typed name then reaches the pause at wait 6, as it does without
  // an argument.
  auto r = h.run({"sales.x"}, {"sales", "Enter", "x"});
  EXPECT_TRUE(r.scriptEnded);
  EXPECT_EQ(row(h.shownAtWait(0), 4), "Enter database name (without extension)?");
  EXPECT_EQ(row(h.shownAtWait(6), 25), "Press any key to continue:");
  EXPECT_EQ(h.program.databaseName, "SALES");
}

// A name completed by the shell to one of the files, a path through directories with dots or
// "_" in them, on the command line or typed: the database opens, and the title row shows its
// own name.
TEST(DatabaseSelection, NamesOfFilesAndPathsOpenTheDatabase) {
  struct Case {
    std::string directory;  // where SALES is, under the working directory
    std::vector<std::string> args;
    std::vector<std::string> typed;
    std::string name;
  };
  const Case cases[] = {
      {"", {"sales.hdr"}, {}, "SALES"},
      {"", {"SALES.DTA"}, {}, "SALES"},
      {"", {"Sales.Inx"}, {}, "SALES"},
      {"data", {"./data/SALES.INX"}, {}, "./DATA/SALES"},
      {"dir.d", {"dir.d/sales"}, {}, "DIR.D/SALES"},
      {"my_dir", {"my_dir/sales"}, {}, "MY_DIR/SALES"},
      {"3rd", {"3rd/sales"}, {}, "3RD/SALES"},  // "/3" inside the path asks for nothing
      {"", {}, {"sales.hdr", "Enter", "x"}, "SALES"},
      {"dir.d", {}, {"./dir.d/sales", "Enter", "x"}, "./DIR.D/SALES"},
  };
  for (const auto& c : cases) {
    Harness h;
    const std::string what = c.args.empty() ? c.typed.front() : c.args.front();
    // An empty directory leaves the harness's own path, which already exists; create_directories
    // accepts that without an error.
    std::filesystem::create_directories(h.dir.path / c.directory);
    writeDatabase((h.dir.path / c.directory).string(), threeSales());
    const RunResult r = h.run(c.args, c.typed);
    EXPECT_TRUE(r.scriptEnded) << what;
    // The program keeps the path upper-cased, while the directories on disk keep their lower case,
    // so opening the files has to work regardless of case. The title row shows only the part after
    // the last slash.
    EXPECT_EQ(h.program.databaseName, c.name) << what;
    EXPECT_EQ(h.program.db.index.layout, IndexLayout::Decimal) << what;
    EXPECT_EQ(rowText(h.lastWait(), 1, 26, 49), "Data Base - SALES       ") << what;
    EXPECT_EQ(rowText(h.lastWait(), 3, 14, 18), "Smith") << what;
  }
}

TEST(DatabaseSelection, TheTitleRowShowsTwelveCharactersOfTheNameItself) {
  Harness h;
  std::filesystem::create_directories(h.dir.path / "a_long_directory");
  DatabaseSpec db = threeSales();
  db.name = "CUSTOMERS2026X";
  writeDatabase((h.dir.path / "a_long_directory").string(), db);
  h.run({"a_long_directory/customers2026x"}, {});
  // The name has 14 characters and columns 38 to 49 hold 12, so "6X" is cut off. The next check
  // makes sure that "Date " still starts at column 50.
  EXPECT_EQ(rowText(h.lastWait(), 1, 26, 49), "Data Base - CUSTOMERS202");
  EXPECT_EQ(rowText(h.lastWait(), 1, 50, 54), "Date ");
}

// A missing header ends with the error report's status, not the one for a refusal. The report
// takes the row below the loading line, and the separate file message gives the upper-cased name
// that was tried.
TEST(DatabaseSelection, MissingHeaderEndsInTheErrorReport) {
  Harness h;
  auto r = h.run({"nosuch"}, {});
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_EQ(row(h.screen(), 6), "Loading HDR file");
  EXPECT_EQ(row(h.screen(), 7), "Error  2  occurred at line 100");
  EXPECT_EQ(r.fatalMessage, "Error  2  occurred at line 100 ");
  EXPECT_EQ(r.fileMessage, "NOSUCH.HDR: No such file or directory");
}

TEST(LoadReport, TooManyFieldsIsRefusedAfterTheCounts) {
  Harness h;
  h.writeFile("SALES.HDR", "");
  h.writeFile("SALES.INX", "");
  auto r = h.run({"sales"}, {});
  EXPECT_EQ(r.exitStatus, exit_status::Refused);
  ASSERT_EQ(h.beeps(), 1);
  // The screen has to be taken at the beep, since the shutdown clears it before run() returns. Row
  // 4 is empty because a name from the command line brings up no prompt.
  const TextScreen& s = h.shownAtSound(0);
  EXPECT_EQ(row(s, 4), "");
  EXPECT_EQ(row(s, 7), "Number of fields per record: 0");
  EXPECT_EQ(row(s, 8), "Length of data records:      1");
  EXPECT_EQ(row(s, 10), "Too many FIELDs, 22 maximum.");
  EXPECT_EQ(r.fatalMessage, "Too many FIELDs, 22 maximum.");
  EXPECT_EQ(row(h.screen(), 10), "");  // the shutdown cleared the screen
  EXPECT_FALSE(h.fileExists("SALES.DTA"));
}

TEST(LoadReport, IndexWithoutEndMarkerIsRefused) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile(kSalesFields));
  // Five entries of 8 bytes with no end marker among them. The counter runs on to 3999 and the
  // load is refused, although the file holds only 40 bytes.
  h.writeFile("SALES.INX", std::string(5 * 8, 'A'));
  auto r = h.run({"sales"}, {});
  EXPECT_EQ(r.exitStatus, exit_status::Refused);
  ASSERT_EQ(h.beeps(), 1);
  const TextScreen& s = h.shownAtSound(0);
  EXPECT_EQ(row(s, 11), "Loading INX file  3999");
  EXPECT_EQ(row(s, 12), "Too many records, 4000 is maximum.");
  EXPECT_EQ(h.readFile("SALES.INX"), std::string(5 * 8, 'A'));
}

TEST(LoadReport, EmptyIndexCountsNoRecords) {
  Harness h;
  writeSales(h, salesDatabase({}));
  // No key follows Enter, so the last wait is the pause and the load report can still be read
  // there.
  h.run({}, {"sales", "Enter"});
  EXPECT_EQ(row(h.lastWait(), 11), "Loading INX file  0");
  // The first 30 characters are the label with its blanks and the single digit, which leaves out
  // the free bytes.
  EXPECT_EQ(row(h.lastWait(), 12).substr(0, 30), "Records in database:         0");
}

}  // namespace
}  // namespace tablorix::testing
