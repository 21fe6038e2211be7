/*
 * Carries out the console operations on an in-memory screen of cells and a cursor, which the
 * backend shows when it is handed the screen. Writing, scrolling and clearing change only that
 * memory, so their effect stays unseen until a call such as presentScreen, beep or readKey.
 * prepareScreen must come first, since it starts the backend and sets the scheme, and one of the
 * two leaving functions ends the session.
 */
#include "console/console.h"

namespace tablorix {

ColourScheme colourSchemeFor(bool monochrome) {
  if (monochrome) return ColourScheme{7, 15, 0x70, 11, 13};
  return ColourScheme{7, 14, 15, 5, 7};
}

void putText(Console& c, int row, int column, int attribute, const Text& text) {
  // A text of 256 characters writes nothing, and one of 300 only its first 44.
  const size_t count = text.size() % 256;
  long index = (static_cast<long>(row) - 1) * kScreenColumns + (static_cast<long>(column) - 1);
  const auto attr = static_cast<std::uint8_t>(attribute & 0xFF);
  for (size_t i = 0; i < count; ++i, ++index) {
    // Skips rather than stops, because a start before the first cell can still run onto the
    // screen: from row 1, column 0 the second character lands in column 1.
    if (index < 0 || index >= kScreenRows * kScreenColumns) continue;
    c.screen.cells[static_cast<size_t>(index)] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

void setPrintColours(Console& c, int foreground, int background, std::optional<int> border) {
  c.screen.print.foreground = foreground;
  c.screen.print.background = background;
  if (border) c.screen.print.border = *border;
}

void normalPreset(Console& c) { setPrintColours(c, 7, 0, 1); }

void brightPreset(Console& c) { setPrintColours(c, 15, 0, 1); }

namespace {

std::uint8_t printAttribute(const Console& c) {
  // The background keeps three bits and the foreground four, so 7 on 0 gives 7 and 0 on 7 gives
  // 112.
  return static_cast<std::uint8_t>((c.screen.print.background & 7) * 16 + (c.screen.print.foreground & 15));
}

void scrollUp(Console& c) {
  auto& cells = c.screen.cells;
  // Going forward, each cell is read before the copy from the row below overwrites it.
  for (size_t i = kScreenColumns; i < cells.size(); ++i) cells[i - kScreenColumns] = cells[i];
  for (size_t i = cells.size() - kScreenColumns; i < cells.size(); ++i) cells[i] = Cell{' ', printAttribute(c)};
}

void newLine(Console& c) {
  auto& cur = c.screen.cursor;
  cur.column = 1;
  if (cur.row >= kScreenRows) {
    scrollUp(c);
    cur.row = kScreenRows;
  } else {
    ++cur.row;
  }
}

}  // namespace

// The cursor is kept in locals while the text goes out: the cell stores could otherwise alias
// it and make every character reload it (the index load prints its progress once per entry).
void printText(Console& c, const Text& text) {
  auto& cur = c.screen.cursor;
  const std::uint8_t attribute = printAttribute(c);
  int row = cur.row;
  int column = cur.column;
  for (unsigned char ch : text) {
    // The wrap waits for the next character. A text that just fills the last row therefore does
    // not scroll it, and a printLine after a full row moves down one row, not two.
    if (column > kScreenColumns) {
      cur.column = column;
      newLine(c);
      row = cur.row;
      column = cur.column;
    }
    // A character outside the screen is dropped, but the column still advances.
    if (row >= 1 && row <= kScreenRows && column >= 1) cellAt(c.screen, row, column) = Cell{ch, attribute};
    ++column;
  }
  // The row needs no storing back: only newLine changes it, and that works on the cursor itself.
  cur.column = column;
}

void printLine(Console& c, const Text& text) {
  printText(c, text);
  newLine(c);
}

void clearScreen(Console& c) {
  c.screen.cells.fill(Cell{' ', printAttribute(c)});
  c.screen.cursor.row = 1;
  c.screen.cursor.column = 1;
}

void setCursor(Console& c, std::optional<int> row, std::optional<int> column, std::optional<bool> visible,
               std::optional<int> startLine, std::optional<int> stopLine) {
  auto& cur = c.screen.cursor;
  // Values are taken without a range check, and an absent one leaves its setting as it was.
  if (row) cur.row = *row;
  if (column) cur.column = *column;
  if (visible) cur.visible = *visible;
  if (startLine) cur.startLine = *startLine;
  if (stopLine) cur.stopLine = *stopLine;
}

Key readKey(Console& c) { return c.backend->waitForKey(c.screen); }

unsigned char readChar(Console& c) {
  const Key k = readKey(c);
  return k.extended() ? 0 : k.character;
}

void beep(Console& c) { c.backend->beep(c.screen); }
void shortTone(Console& c) { c.backend->shortTone(c.screen); }
void presentScreen(Console& c) { c.backend->present(c.screen); }

void prepareScreen(Console& c) {
  c.backend->start();
  setPrintColours(c, 7, 0, 0);
  clearScreen(c);
  // The backend is started before it is asked about the display, and the scheme must be set before
  // the cursor lines are read from it below. The cursor is left hidden.
  c.scheme = colourSchemeFor(c.backend->monochrome());
  normalPreset(c);
  setCursor(c, {}, {}, false, c.scheme.cursorStartLine, c.scheme.cursorStopLine);
  clearScreen(c);
}

void restoreScreen(Console& c) {
  setPrintColours(c, 7, 0, 0);
  clearScreen(c);
  // Shown before finish gives the display back.
  c.backend->present(c.screen);
  c.backend->finish(ScreenLeft::Cleared);
}

void leaveScreenAsItStands(Console& c) {
  c.backend->present(c.screen);
  c.backend->finish(ScreenLeft::AsItStands);
}

}  // namespace tablorix
