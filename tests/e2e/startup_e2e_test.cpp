// Start-up in a real terminal: the name on the command line or typed, the load report, the
// browse screen's glyphs and colours, the refusals and the error report.
#include <regex>

#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

using StartUp = TerminalTest;

constexpr char32_t kSeparator = U'\u255F';  // code page 437 character 199 after each label
constexpr SeenColours kLabel{1, 0};         // blue on black
constexpr SeenColours kValue{0, 7};         // black on light grey
constexpr SeenColours kRecordRow{15, 0};    // bright white on black
constexpr SeenColours kKeyDigit{14, 0};     // yellow on black
constexpr SeenColours kKeyLabel{15, 0};     // bright white on black
constexpr SeenColours kReport{2, 0};        // green on black

std::string keyBarRow() {
  const char* labels[] = {"Help", "Add", "Prev", "Next", "Undo", "Delete", "", "Find", "Again", "Quit"};
  std::string row;
  for (int slot = 1; slot <= 10; ++slot) {
    std::string label = labels[slot - 1];
    label.resize(6, ' ');
    row += std::to_string(slot % 10) + label + " ";
  }
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Of a blank only the background is seen; terminals keep no foreground for erased cells.
void expectColours(const Shot& s, int row, int from, int to, SeenColours want, const char* what) {
  for (int c = from; c <= to; ++c) {
    const SeenColours got = seenColours(s.at(row, c));
    const bool blank = s.at(row, c).glyph == U' ';
    const bool ok = blank ? got.bg == want.bg : got == want;
    EXPECT_TRUE(ok) << what << " at row " << row << ", column " << c << ": fg " << got.fg << " bg " << got.bg
                    << ", wanted fg " << want.fg << " bg " << want.bg;
    if (!ok) return;  // one message per area is enough
  }
}

TEST_P(StartUp, NameOnTheCommandLineShowsTheFirstRecordWithItsGlyphsAndColours) {
  openPeople();
  const Shot s = pane->last;
  // Row 1: record row, title row with the name upper-cased, the date and time.
  EXPECT_EQ(s.span(1, 1, 25), "Record # 1               ");
  EXPECT_EQ(s.span(1, 26, 43), "Data Base - PEOPLE");
  EXPECT_TRUE(std::regex_match(s.span(1, 50, 79), std::regex(R"(Date \d\d-\d\d-\d{4}  Time \d\d:\d\d:\d\d)")))
      << s.row(1);
  // The field rows: label, character 199, the value in its area.
  EXPECT_EQ(s.row(3), "NAME        \u255FAlpha Beta Gamma");
  EXPECT_EQ(s.row(4), "CITY        \u255FBoston");
  EXPECT_EQ(s.row(5), "PHONE       \u255F555-0101");
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(s.at(row, 13).glyph, kSeparator) << "row " << row;
  EXPECT_EQ(s.row(6), "");
  EXPECT_EQ(s.row(25), keyBarRow());

  expectColours(s, 1, 1, 25, kRecordRow, "record row");
  expectColours(s, 1, 26, 79, kRecordRow, "title row");
  for (int row = 3; row <= 5; ++row) expectColours(s, row, 1, 13, kLabel, "label");
  expectColours(s, 3, 14, 33, kValue, "NAME value area");
  expectColours(s, 4, 14, 28, kValue, "CITY value area");
  expectColours(s, 5, 14, 25, kValue, "PHONE value area");
  EXPECT_NE(seenColours(s.at(5, 26)), kValue) << "the value area ends with the field";
  for (int slot = 1; slot <= 10; ++slot) {
    expectColours(s, 25, 8 * slot - 7, 8 * slot - 7, kKeyDigit, "key digit");
    expectColours(s, 25, 8 * slot - 6, 8 * slot - 1, kKeyLabel, "key label");
  }

  // A character above 127 in a record shows as its code page 437 glyph.
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  EXPECT_EQ(pane->last.row(4), "CITY        \u255FMalm\u00F6");

  endThroughMenu(0);
  expectTerminalRestored();
}

TEST_P(StartUp, TypedNameShowsTheLoadReportAndWaitsForAKey) {
  pane->runProgram({});
  ASSERT_TRUE(pane->waitForRow(4, "Enter database name (without extension)"));
  Shot s = pane->last;
  EXPECT_EQ(s.row(1), "TABLORIX              Edit PC-FILE Database                V1.3       14 Apr 85");
  EXPECT_EQ(seenColours(s.at(1, 1)), (SeenColours{11, 0}));
  EXPECT_EQ(s.row(3), "");

  pane->type("people");
  ASSERT_TRUE(pane->waitForRow(4, "Enter database name (without extension)") &&
              pane->waitFor([](const Shot& sh) { return sh.row(4).find("people") != std::string::npos; },
                            "the typed name echoed on row 4"));
  pane->key("Enter");
  ASSERT_TRUE(pane->waitForRow(25, "Press any key to continue:"));
  s = pane->last;
  EXPECT_EQ(s.row(5), "");
  EXPECT_EQ(s.row(6), "Loading HDR file");
  EXPECT_EQ(s.row(7), "Number of fields per record: 3");
  EXPECT_EQ(s.row(8), "Length of data records:      48");
  EXPECT_EQ(s.row(9), "Length of index records:     10");
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.row(11), "Loading INX file  5");
  EXPECT_EQ(s.span(12, 1, 30), "Records in database:         5");
  // The free-memory figure from column 40, in the number format: sign position, digits, blank.
  EXPECT_TRUE(std::regex_match(s.row(12).substr(39), std::regex(R"([ -]\d+  bytes free\.)"))) << s.row(12);
  expectColours(s, 6, 1, 16, kReport, "load report");
  expectColours(s, 12, 1, 20, kReport, "load report");
  ASSERT_TRUE(pane->waitForCursor(25, 27));

  pane->type("x");
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  EXPECT_EQ(pane->last.span(1, 26, 43), "Data Base - PEOPLE");
  endThroughMenu(0);
  expectTerminalRestored();
}

// The refusals of the load: the message, the end of the program with status 1, the message
// again on standard error where the shell shows it.
struct Refusal {
  const char* name;
  const char* message;
  void (*spoil)(TmuxPane&);
};

const Refusal kRefusals[] = {
    {"no field", "Too many FIELDs, 22 maximum.", [](TmuxPane& p) { p.writeFile("PEOPLE.HDR", ""); }},
    {"no end marker", "Too many records, 4000 is maximum.",
     [](TmuxPane& p) { p.writeFile("PEOPLE.INX", p.readFile("PEOPLE.INX").substr(0, 50)); }},
};

TEST_P(StartUp, RefusedLoadEndsWithStatusOneAndTheMessage) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
    const std::string index = pane->readFile("PEOPLE.INX");
    r.spoil(*pane);
    const std::string spoiltIndex = pane->readFile("PEOPLE.INX");
    pane->runProgram({"people"});
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    ASSERT_TRUE(pane->waitForText(std::string("tablorix: ") + r.message));
    expectTerminalRestored();
    EXPECT_EQ(pane->readFile("PEOPLE.INX"), spoiltIndex) << "the index is not rewritten";
  }
}

// Failures that no part of the program handles: the error report stays readable, the program
// ends with status 2 and gives the terminal back as it found it.
struct Broken {
  const char* name;
  void (*spoil)(TmuxPane&);
  bool whileBrowsing;     // met on the way from record 1 to record 2
  const char* fileLine;   // what standard error then says of the file
};

const Broken kBroken[] = {
    {"header ends after a name item",
     [](TmuxPane& p) { p.writeFile("PEOPLE.HDR", "NAME\r\n20\r\nCITY\r\n15\r\nPHONE\r\n"); }, false,
     "tablorix: PEOPLE.HDR: the header ends after a field name, without its width"},
    {"no header file", [](TmuxPane& p) { std::filesystem::remove(p.dir.path / "PEOPLE.HDR"); }, false,
     "tablorix: PEOPLE.HDR: No such file or directory"},
    {"index entry 2 names record -1",
     [](TmuxPane& p) {
       std::string inx = p.readFile("PEOPLE.INX");
       inx.replace(10 + 6, 4, "-001");
       p.writeFile("PEOPLE.INX", inx);
     },
     true, "tablorix: PEOPLE.DTA: a record number below 1"},
};

TEST_P(StartUp, ErrorReportStaysReadableAndTheTerminalIsRestored) {
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(b.name);
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
    b.spoil(*pane);
    pane->runProgram({"people"});
    if (b.whileBrowsing) {
      ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
      pane->key("NPage");
    }
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    ASSERT_TRUE(pane->waitFor(
        [](const Shot& s) {
          return std::regex_search(s.text(), std::regex(R"(Error +-?\d+ +occurred at line +-?\d+)"));
        },
        "the error report"));
    ASSERT_TRUE(pane->waitForText(b.fileLine));
    expectTerminalRestored();
  }
}

// The characters of a database in another code page show as its glyphs, and what is typed is
// stored as its bytes.
TEST_P(StartUp, TheCodePageAskedForShowsAndStoresItsCharacters) {
  pane->runProgram({"--codepage=1252", "people"});
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  pane->keys({"NPage", "NPage"});
  ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  // Every byte shows as the code page's character: 0x94 a closing quotation mark, and the
  // labels' separator, 199, a C with a cedilla.
  EXPECT_EQ(pane->last.row(4), "CITY        \u00C7Malm\u201D");
  pane->type("\u00E9");  // e acute: 0xE9 in 1252, 0x82 in 437
  ASSERT_TRUE(pane->waitForRow(3, "\u00E9rown"));
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Clark"));
  endThroughMenu(0);
  EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), 3).substr(0, 5), "\xE9rown");
}

// Two copies on one database would each write back only their own index: the second is refused.
TEST_P(StartUp, SecondCopyOnTheSameDatabaseIsRefused) {
  openPeople();
  TmuxPane second(GetParam());
  second.runShell("(cd " + shellQuoted(pane->dir.path.string()) + " && exec \"$TABLORIX\" people)");
  const auto status = second.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  ASSERT_TRUE(second.waitForText("tablorix: PEOPLE is in use by another TABLORIX."));
  // The first copy goes on undisturbed.
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  endThroughMenu(0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, StartUp, ::testing::ValuesIn(kTerminalTypes), termName);

// Terminals with 8 colours draw the bright ones bold; terminals without colours get the
// monochrome display's scheme: labels underlined, value areas and key labels reversed, key
// digits and row 1 bold.
using FewerColours = TerminalTest;

TEST_P(FewerColours, BrowseScreenKeepsItsLook) {
  openPeople();
  const Shot s = pane->last;
  EXPECT_EQ(s.row(3), "NAME        \u255FAlpha Beta Gamma");
  if (GetParam() == "screen") {
    expectColours(s, 1, 1, 25, kRecordRow, "record row");
    expectColours(s, 3, 1, 13, kLabel, "label");
    expectColours(s, 3, 14, 33, kValue, "value area");
    expectColours(s, 25, 1, 1, kKeyDigit, "key digit");
    expectColours(s, 25, 2, 7, kKeyLabel, "key label");
  } else {
    EXPECT_TRUE(s.at(1, 1).bold);
    for (int c = 1; c <= 12; ++c) EXPECT_TRUE(s.at(3, c).underline) << "label column " << c;
    for (int c = 14; c <= 33; ++c) EXPECT_TRUE(s.at(3, c).reverse) << "value column " << c;
    EXPECT_FALSE(s.at(3, 34).reverse);
    EXPECT_TRUE(s.at(25, 1).bold && !s.at(25, 1).reverse);
    for (int c = 2; c <= 7; ++c) EXPECT_TRUE(s.at(25, c).reverse) << "key label column " << c;
  }
  endThroughMenu(0);
  expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Terminals, FewerColours, ::testing::Values("screen", "vt100"), termName);

}  // namespace
}  // namespace tablorix::e2e
