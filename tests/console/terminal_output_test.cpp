// The terminal output for tables of cell changes on fixed terminfo entries, fed to a small
// terminal emulator and compared with the cells after every update: a wrong colour, a missed
// cell, a stray scroll or a sequence the terminal would not know fails.
#include "console/terminal_output.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "console/terminal_emulator.h"

namespace tablorix {
namespace {

using testing::EmulatedCell;
using testing::EmulatedTerminal;

TerminalCapabilities capabilitiesOf(const std::string& term) {
  const auto caps = readCapabilities(term);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  return caps.value_or(TerminalCapabilities{});
}

ColourDepth depthOf(const TerminalCapabilities& caps) {
  return colourDepthFor(caps.colours > 0, caps.colours, caps.colourPairs);
}

std::string printable(const std::string& s) {
  std::string out;
  for (const unsigned char c : s)
    out += c == 0x1b ? std::string("\\e") : c < 0x20 ? "^" + std::string(1, static_cast<char>(c + 64)) : std::string(1, static_cast<char>(c));
  return out;
}

std::string describe(const EmulatedCell& e) {
  return "glyph U+" + std::to_string(static_cast<unsigned>(e.glyph)) + " fg " + std::to_string(e.foreground) + " bg " +
         std::to_string(e.background) + (e.bold ? " bold" : "") + (e.underline ? " underline" : "") +
         (e.reverse ? " reverse" : "");
}

// The first place where the emulated terminal does not show the screen, or "". A terminal
// that cannot hide the cursor (vt100) shows it all the time.
std::string difference(const EmulatedTerminal& t, const TextScreen& s, const TerminalCapabilities& caps,
                       const CodePage& codePage = defaultCodePage()) {
  const ColourDepth depth = depthOf(caps);
  for (int r = 0; r < t.rows; ++r) {
    for (int c = 0; c < t.columns; ++c) {
      const EmulatedCell& e = t.at(r, c);
      const auto where = [&] {
        return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": " + describe(e);
      };
      if (r >= kScreenRows || c >= kScreenColumns) {
        if (e.glyph != U' ' || e.background != kOwnColour) return where() + " beyond the screen";
        continue;
      }
      const Cell& cell = cellAt(s, r + 1, c + 1);
      const char32_t glyph = glyphOf(codePage, cell.character);
      const CellLook look = cellLook(cell.attribute, depth);
      if (e.glyph != glyph) return where() + ", wanted glyph U+" + std::to_string(static_cast<unsigned>(glyph));
      if (glyph == U' ' && !look.underline && !look.reverse) {
        // Of a plain blank only the background shows.
        const int background = e.reverse ? e.foreground : e.background;
        if (background != look.background || e.underline) return where() + ", wanted a blank on " + std::to_string(look.background);
        continue;
      }
      const CellLook shown{e.foreground, e.background, e.bold, e.underline, e.reverse};
      if (!(shown == look))
        return where() + ", wanted fg " + std::to_string(look.foreground) + " bg " + std::to_string(look.background) +
               (look.bold ? " bold" : "") + (look.underline ? " underline" : "") + (look.reverse ? " reverse" : "");
    }
  }
  const CursorState& cursor = s.cursor;
  if (cursor.visible != t.cursorVisible && !(t.cursorVisible && caps.hideCursor.empty()))
    return std::string("the cursor is ") + (t.cursorVisible ? "shown" : "hidden");
  if (cursor.visible && (t.row != cursor.row - 1 || t.column != cursor.column - 1))
    return "the cursor at row " + std::to_string(t.row + 1) + ", column " + std::to_string(t.column + 1);
  if (t.scrolls != 0) return "the window scrolled";
  if (!t.errors.empty()) return "not understood: " + t.errors.front();
  return "";
}

// A screen of the program's kind: every character once, the colours the program uses, a value
// area, a key bar and a cursor in a field.
TextScreen firstScreen() {
  TextScreen s;
  for (int c = 0; c < 256; ++c)
    cellAt(s, 5 + c / 64, 1 + c % 64) = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c % 2 ? 0x0F : 0x07)};
  for (int c = 1; c <= 80; ++c) cellAt(s, 1, c) = Cell{static_cast<std::uint8_t>(c < 10 ? 'R' : ' '), 0x0F};
  for (int c = 1; c <= 12; ++c) cellAt(s, 3, c) = Cell{static_cast<std::uint8_t>("NAME        "[c - 1]), 0x01};
  cellAt(s, 3, 13) = Cell{0xC7, 0x01};
  for (int c = 14; c <= 73; ++c) cellAt(s, 3, c) = Cell{static_cast<std::uint8_t>(c < 19 ? "Alpha"[c - 14] : ' '), 0x70};
  for (int c = 1; c <= 80; ++c) cellAt(s, 25, c) = Cell{static_cast<std::uint8_t>(c % 8 == 1 ? '0' + c / 8 : 'K'), static_cast<std::uint8_t>(c % 8 == 1 ? 0x0E : 0x0F)};
  cellAt(s, 10, 20) = Cell{'Y', 0x1E};
  cellAt(s, 10, 21) = Cell{' ', 0x4F};
  cellAt(s, 11, 1) = Cell{'u', 0x09};
  cellAt(s, 11, 2) = Cell{' ', 0x01};  // an underlined blank
  cellAt(s, 11, 3) = Cell{' ', 0x70};  // a reversed blank on the monochrome display
  s.cursor = CursorState{3, 14, true, 5, 7};
  return s;
}

// Changes of the kinds the program makes, drawn from a fixed seed: runs of one character and
// attribute (long runs of blanks among them), single cells, the bottom-right cell, clears, and
// the cursor's place, visibility and shape.
void change(TextScreen& s, std::mt19937& random) {
  constexpr std::uint8_t kAttributes[] = {0x07, 0x0F, 0x01, 0x09, 0x70, 0x0E, 0x1E, 0x02, 0x04, 0x4F, 0x00, 0x77, 0x17, 0x7F};
  constexpr std::uint8_t kCharacters[] = {' ', ' ', ' ', 'a', 'Z', '5', 0x00, 0x01, 0x1B, 0x7F, 0x94, 0xB3, 0xC7, 0xDB, 0xFF};
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto attribute = [&] { return kAttributes[pick(sizeof kAttributes)]; };
  const auto character = [&] { return kCharacters[pick(sizeof kCharacters)]; };
  for (int k = pick(4) + 1; k > 0; --k) {
    switch (pick(7)) {
      case 0:
      case 1: {  // a run of one cell kind, as a drawn field or a cleared area
        const int row = pick(kScreenRows) + 1, from = pick(kScreenColumns) + 1;
        const int to = std::min(kScreenColumns, from + pick(70));
        const Cell cell{character(), attribute()};
        for (int c = from; c <= to; ++c) cellAt(s, row, c) = cell;
        break;
      }
      case 2:  // one typed character
        cellAt(s, pick(kScreenRows) + 1, pick(kScreenColumns) + 1) = Cell{character(), attribute()};
        break;
      case 3:
        cellAt(s, kScreenRows, kScreenColumns) = Cell{character(), attribute()};
        break;
      case 4:
        if (pick(6) == 0) s.cells.fill(Cell{' ', attribute()});
        break;
      case 5:
        s.cursor.row = pick(kScreenRows) + 1;
        s.cursor.column = pick(kScreenColumns) + 1;
        break;
      default:
        s.cursor.visible = pick(3) != 0;
        s.cursor.startLine = pick(2) == 0 ? 1 : 5;
        break;
    }
  }
}

const char* const kTerminals[] = {"xterm-256color", "tmux-256color", "screen-256color", "screen", "linux",
                                  "xterm",          "xterm-mono",    "vt100",           "vt220",  "ansi"};

TEST(TerminalOutput, TheTerminalShowsTheCellsAfterEveryUpdate) {
  struct Window {
    int rows, columns;
  };
  for (const char* term : kTerminals) {
    for (const Window w : {Window{25, 80}, Window{26, 81}, Window{40, 120}}) {
      SCOPED_TRACE(std::string(term) + " in " + std::to_string(w.columns) + " x " + std::to_string(w.rows));
      const TerminalCapabilities caps = capabilitiesOf(term);
      const ColourDepth depth = depthOf(caps);
      TerminalOutput output(caps, depth);
      EmulatedTerminal terminal(caps, w.rows, w.columns);
      output.setWindow(w.rows, w.columns);
      output.enter();
      TextScreen s = firstScreen();
      std::mt19937 random(17);
      for (int step = 0; step < 120; ++step) {
        if (step == 60) output.forget();  // as after the shell had the terminal
        output.update(s);
        terminal.feed(output.pending());
        const std::string sent = output.pending();
        output.sent();
        const std::string wrong = difference(terminal, s, caps);
        ASSERT_EQ(wrong, "") << "after update " << step << ", which sent " << printable(sent);
        change(s, random);
      }
      output.update(s);
      output.sent();
      output.update(s);
      EXPECT_EQ(output.pending(), "") << "an update without changes sends nothing";
    }
  }
}

// Every byte shows as its glyph in the code page the database is in.
TEST(TerminalOutput, CellsShowTheGlyphsOfTheCodePage) {
  const TerminalCapabilities caps = capabilitiesOf("xterm-256color");
  for (const int number : supportedCodePages()) {
    SCOPED_TRACE("code page " + std::to_string(number));
    const CodePage& codePage = *findCodePage(number);
    TerminalOutput output(caps, depthOf(caps), codePage);
    EmulatedTerminal terminal(caps, kScreenRows, kScreenColumns);
    output.enter();
    const TextScreen s = firstScreen();
    output.update(s);
    terminal.feed(output.pending());
    EXPECT_EQ(difference(terminal, s, caps, codePage), "");
  }
  // One byte, two code pages: 0x9B is a cent sign in 437 and o with a stroke in 850.
  TerminalOutput in850(caps, depthOf(caps), *findCodePage(850));
  EmulatedTerminal terminal(caps, kScreenRows, kScreenColumns);
  in850.enter();
  TextScreen s;
  cellAt(s, 1, 1) = Cell{0x9B, 0x07};
  in850.update(s);
  terminal.feed(in850.pending());
  EXPECT_EQ(terminal.at(0, 0).glyph, U'\u00F8');
}

// The steps of typing into a value area, in bytes: the colours are set once, and a character
// typed, a cursor move or PgDn's new value cost only the cells they change.
TEST(TerminalOutput, ChangesCostOnlyWhatTheyChange) {
  const TerminalCapabilities caps = capabilitiesOf("xterm-256color");
  TerminalOutput output(caps, depthOf(caps));
  output.enter();
  TextScreen s = firstScreen();
  output.update(s);
  output.sent();
  const auto sendFor = [&](const TextScreen& next) {
    output.update(next);
    std::string sent = output.pending();
    output.sent();
    return sent;
  };
  cellAt(s, 3, 14) = Cell{'x', 0x70};
  s.cursor.column = 15;
  const std::string typed = sendFor(s);
  EXPECT_LE(typed.size(), 12u) << printable(typed);
  EXPECT_EQ(typed.substr(typed.size() - 1), "x") << "the cursor moves on with the character";
  cellAt(s, 3, 15) = Cell{'y', 0x70};
  s.cursor.column = 16;
  EXPECT_EQ(sendFor(s), "y") << "the colours stand from the character before";
  s.cursor.column = 17;
  EXPECT_EQ(sendFor(s), "p") << "the character on the way, written again, is the cheapest move";
  s.cursor.column = 40;
  EXPECT_EQ(sendFor(s), "\x1b[23C");
  s.cursor = CursorState{4, 14, true, 5, 7};
  EXPECT_LE(sendFor(s).size(), 7u);
  // A shorter value: the characters, then the rest of the area erased in its background.
  for (int c = 14; c <= 73; ++c) cellAt(s, 3, c) = Cell{'W', 0x70};
  sendFor(s);
  for (int c = 14; c <= 73; ++c) cellAt(s, 3, c) = Cell{static_cast<std::uint8_t>(c < 17 ? 'Q' : ' '), 0x70};
  const std::string value = sendFor(s);
  EXPECT_NE(value.find("QQQ\x1b[57X"), std::string::npos) << printable(value);
  EXPECT_LE(value.size(), 20u) << printable(value);
  // The shape of the cursor follows its scan lines, sent only when it changes.
  s.cursor.startLine = 1;
  EXPECT_EQ(sendFor(s), "\x1b[2 q");
}

// Without erasing in the background colour, blanks in a colour are written as blanks.
TEST(TerminalOutput, BlanksAreErasedOnlyWhereTheEraseKeepsTheirColour) {
  for (const char* term : {"xterm-256color", "tmux-256color", "xterm-mono"}) {
    const TerminalCapabilities caps = capabilitiesOf(term);
    TerminalOutput output(caps, depthOf(caps));
    TextScreen s;
    output.update(s);
    output.sent();
    for (int c = 1; c <= 60; ++c) cellAt(s, 2, c) = Cell{' ', 0x17};
    for (int c = 1; c <= 60; ++c) cellAt(s, 3, c) = Cell{'-', 0x07};
    output.update(s);
    const bool erased = output.pending().find("\x1b[60X") != std::string::npos;
    EXPECT_EQ(erased, caps.erasesWithBackground && !caps.eraseCharacters.empty()) << term << ": " << printable(output.pending());
  }
}

// Either way of leaving gives the terminal its own colours, cursor and modes back. Without an
// alternate screen the normal end clears the window, and the error report's end leaves what it
// shows standing, the cursor on the bottom row, erased, so that the shell's lines do not run
// into the key bar.
TEST(TerminalOutput, LeavingGivesTheTerminalItsOwnState) {
  for (const char* term : {"xterm-256color", "linux", "vt100", "screen", "xterm-mono"}) {
    for (const ScreenLeft way : {ScreenLeft::Cleared, ScreenLeft::AsItStands}) {
      for (const int rows : {25, 30}) {
        const bool standing = way == ScreenLeft::AsItStands;
        SCOPED_TRACE(std::string(term) + (standing ? ", the screen as it stands" : ", cleared") + ", " +
                     std::to_string(rows) + " rows");
        const TerminalCapabilities caps = capabilitiesOf(term);
        TerminalOutput output(caps, depthOf(caps));
        EmulatedTerminal terminal(caps, rows, 80);
        terminal.metaSendsEscape = rows > kScreenRows;  // the setting found, either way
        const bool metaFound = terminal.metaSendsEscape;
        output.setWindow(rows, 80);
        output.enter();
        TextScreen s = firstScreen();
        s.cursor.startLine = 1;
        cellAt(s, 24, 2) = Cell{'Q', 0x07};
        output.update(s);
        const std::string leaving = output.leaving(way);
        terminal.feed(output.pending());
        output.sent();
        output.leave(way);
        EXPECT_EQ(output.pending(), leaving) << "leaving tells the bytes leave sends";
        terminal.feed(output.pending());
        EXPECT_TRUE(terminal.errors.empty()) << terminal.errors.front();
        EXPECT_FALSE(terminal.alternate);
        EXPECT_TRUE(terminal.cursorVisible);
        EXPECT_EQ(terminal.cursorShape, kShapeDefault);
        EXPECT_FALSE(terminal.pasteMode);
        EXPECT_EQ(terminal.metaSendsEscape, metaFound);
        EXPECT_EQ(terminal.pen, testing::SgrPen{});
        EXPECT_EQ(terminal.penAtLastErase, testing::SgrPen{}) << "the erases in the terminal's own colours";
        if (!caps.leaveScreen.empty()) {
          for (int c = 0; c < 80; ++c) EXPECT_EQ(terminal.at(2, c), EmulatedCell{}) << "the terminal's own screen back";
          continue;
        }
        EXPECT_EQ(terminal.row, rows - 1) << "the shell goes on at the bottom";
        EXPECT_EQ(terminal.column, 0);
        EXPECT_EQ(terminal.scrolls, 0);
        EXPECT_EQ(terminal.at(2, 14).glyph, standing ? U'l' : U' ') << "Alpha on row 3";
        EXPECT_EQ(terminal.at(23, 1).glyph, standing ? U'Q' : U' ') << "row 24";
        EXPECT_EQ(terminal.at(24, 1).glyph, standing && rows > kScreenRows ? U'K' : U' ') << "the key bar, unless on the bottom row";
        for (int c = 0; c < 80; ++c) EXPECT_EQ(terminal.at(rows - 1, c), EmulatedCell{}) << "the bottom row free";
      }
    }
  }
}

TEST(TerminalOutput, TheNoticeFitsAnyWindow) {
  const TerminalCapabilities caps = capabilitiesOf("ansi");  // automatic margins that wrap at once
  struct Case {
    int rows, columns;
    const char* firstRow;
    const char* secondRow;
  };
  const Case cases[] = {{24, 80, "needs 80 x 25", "Esc leaves"}, {2, 8, "needs 80", "Esc lea"}, {1, 5, "need", ""}};
  for (const Case& c : cases) {
    TerminalOutput output(caps, depthOf(caps));
    EmulatedTerminal terminal(caps, c.rows, c.columns);
    output.setWindow(c.rows, c.columns);
    output.showNotice("needs 80 x 25\nEsc leaves");
    terminal.feed(output.pending());
    std::string rows[2];
    for (int r = 0; r < std::min(c.rows, 2); ++r)
      for (int col = 0; col < c.columns; ++col) rows[r] += static_cast<char>(terminal.at(r, col).glyph);
    EXPECT_EQ(rows[0].substr(0, rows[0].find_last_not_of(' ') + 1), c.firstRow);
    EXPECT_EQ(rows[1].substr(0, rows[1].find_last_not_of(' ') + 1), c.secondRow);
    EXPECT_EQ(terminal.scrolls, 0);
    EXPECT_EQ(terminal.cursorVisible, caps.hideCursor.empty());
  }
}

TEST(TerminalCapabilities, TerminalsThatCannotAddressTheCursorHaveNoEntry) {
  EXPECT_FALSE(readCapabilities("dumb"));
  EXPECT_FALSE(readCapabilities("no-such-terminal-type"));
  const auto vt100 = readCapabilities("vt100");
  ASSERT_TRUE(vt100);
  EXPECT_EQ(vt100->cursorAddress, "\x1b[%i%p1%d;%p2%dH") << "padding taken out";
  EXPECT_EQ(withParameters(vt100->cursorAddress, 2, 13), "\x1b[3;14H");
}

// Bracketed paste is asked for wherever the terminal speaks ESC [, whether or not its entry says
// so (urxvt's and screen's do not); a terminal of another family is sent nothing of it.
TEST(TerminalCapabilities, BracketedPasteOnEveryTerminalThatSpeaksCsi) {
  for (const char* term : {"xterm-256color", "tmux-256color", "rxvt-unicode-256color", "screen", "linux", "vt100"}) {
    const TerminalCapabilities caps = capabilitiesOf(term);
    EXPECT_EQ(caps.pasteOn, "\x1b[?2004h") << term;
    EXPECT_EQ(caps.pasteOff, "\x1b[?2004l") << term;
  }
  const TerminalCapabilities vt52 = capabilitiesOf("vt52");
  EXPECT_EQ(vt52.pasteOn, "");
  EXPECT_EQ(vt52.pasteOff, "");
}

}  // namespace
}  // namespace tablorix
