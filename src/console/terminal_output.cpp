#include "console/terminal_output.h"

#include <utility>

#include "common/utf8.h"

namespace tablorix {

namespace {

constexpr int kAnyColour = -2;               // a plain blank's foreground: it shows none
constexpr std::uint8_t kNormalAttribute = 7; // the attribute of a cleared screen's cells

bool sgrParameters(std::string_view s) {
  for (const char c : s)
    if ((c < '0' || c > '9') && c != ';') return false;
  return true;
}

// A whole select-graphic-rendition sequence: ESC [ parameters m.
bool isSgr(std::string_view s) {
  return s.size() >= 3 && s[0] == '\x1b' && s[1] == '[' && s.back() == 'm' && sgrParameters(s.substr(2, s.size() - 3));
}

bool endsInSgr(std::string_view s) {
  const std::size_t at = s.rfind("\x1b[");
  return at != std::string_view::npos && isSgr(s.substr(at));
}

// Appends a pen change, joining SGR sequences that follow each other into one: ESC [ 3 0 m
// ESC [ 4 7 m goes out as ESC [ 3 0 ; 4 7 m.
void appendSgr(std::string& out, std::string_view piece, bool& joinable) {
  if (piece.empty()) return;
  if (joinable && isSgr(piece)) {
    out.pop_back();  // the m
    if (out.back() == '[') out += '0';
    const std::string_view parameters = piece.substr(2, piece.size() - 3);
    out += ';';
    out += parameters.empty() ? std::string_view("0") : parameters;
    out += 'm';
    return;
  }
  out += piece;
  joinable = endsInSgr(piece);
}

}  // namespace

std::string TerminalOutput::NumberedCapability::operator()(int n) const {
  if (n < 0 || n >= static_cast<int>(made.size())) return withParameters(capability, n);
  std::string& filled = made[static_cast<std::size_t>(n)];
  if (filled.empty()) filled = withParameters(capability, n);
  return filled;
}

TerminalOutput::TerminalOutput(TerminalCapabilities capabilities, ColourDepth depth, const CodePage& codePage)
    : caps(std::move(capabilities)),
      forwardBy{caps.cursorForward},
      backBy{caps.cursorBack},
      toColumn{caps.columnAddress},
      eraseBy{caps.eraseCharacters},
      foreground{caps.foreground},
      background{caps.background},
      shortestAddress(withParameters(caps.cursorAddress, 0, 0).size()) {
  out.reserve(kScreenRows * kScreenColumns * 2);  // a whole screen goes out without growing
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    looks[byte] = cellLook(byte, depth);
    // A blank shows no foreground, so the foreground of a plain blank is any.
    blankLooks[byte] = looks[byte];
    if (!looks[byte].underline && !looks[byte].reverse) {
      blankLooks[byte].foreground = kAnyColour;
      blankLooks[byte].bold = false;
    }
    const char32_t glyph = glyphOf(codePage, byte);
    blank[byte] = glyph == U' ';
    appendUtf8(glyphs[byte], glyph);
  }
}

void TerminalOutput::setWindow(int rows, int columns) {
  windowRows = rows;
  windowColumns = columns;
  forgetScreen();
}

void TerminalOutput::forgetScreen() {
  screenKnown = false;
  cellsKnown = false;
  forgetCursor();
}

void TerminalOutput::forgetCursor() {
  cursorRow = cursorColumn = 0;
  wrapPending = false;
}

void TerminalOutput::forget() {
  forgetScreen();
  penKnown = false;
  visibility = Visibility::Unknown;
  shape = -1;
}

void TerminalOutput::enter() {
  forget();
  out += caps.enterScreen;
  out += caps.pasteOn;
  if (!held) out += caps.metaEscapeSave;
  out += caps.metaEscapeOn;
  held = true;
  setVisibility(Visibility::Hidden);
}

std::string TerminalOutput::leaving(ScreenLeft screen) const {
  // The colours go first, so that the erases leave the terminal's own and not the last ones
  // drawn (the menu's black).
  std::string bytes = caps.resetAttributes;
  bytes += caps.originalColours;
  bytes += withParameters(caps.cursorShape, kShapeDefault);
  // Where no alternate screen comes back, the shell goes on at the bottom of what the program
  // showed: on the bottom row, erased, so that its lines do not run into the key bar's, and
  // each of them scrolls away only one row of the screen left standing. On an alternate screen
  // the erases do no harm.
  if (screen == ScreenLeft::Cleared) bytes += caps.clearScreen;
  bytes += withParameters(caps.cursorAddress, windowRows - 1, 0);
  if (screen == ScreenLeft::AsItStands) bytes += caps.clearToEnd;
  bytes += caps.normalCursor;
  bytes += caps.pasteOff;
  bytes += caps.metaEscapeRestore;
  bytes += caps.leaveScreen;
  return bytes;
}

void TerminalOutput::leave(ScreenLeft screen) {
  out += leaving(screen);
  held = false;
  penKnown = false;
  shape = -1;
  visibility = Visibility::Normal;
  forgetScreen();
}

void TerminalOutput::ringBell() { out += caps.audibleBell.empty() ? std::string_view("\a") : caps.audibleBell; }

void TerminalOutput::append(std::string_view bytes) { out += bytes; }

TerminalOutput::TerminalCell TerminalOutput::wanted(const Cell& cell) const {
  if (blank[cell.character]) return TerminalCell{' ', blankLooks[cell.attribute]};
  return TerminalCell{cell.character, looks[cell.attribute]};
}

// A blank that an erase can make: one with no line or reverse video, in a background the erase
// gives (the terminal's own, or any where erasing takes the current background).
bool TerminalOutput::erasable(const TerminalCell& cell) const {
  return cell.character == ' ' && cell.look.foreground == kAnyColour && !eraseBy.empty() &&
         (caps.erasesWithBackground || cell.look.background == kOwnColour);
}

void TerminalOutput::clearWindow(const CellLook& look) {
  setPen(look);
  TerminalCell cleared{' ', CellLook{kAnyColour, caps.erasesWithBackground ? pen.background : kOwnColour}};
  if (caps.clearScreen.empty()) cleared = TerminalCell{};  // nothing erased: every cell is written
  out += caps.clearScreen;
  shown.fill(cleared);
  cellsKnown = false;
  cursorRow = cursorColumn = caps.clearScreen.empty() ? 0 : 1;
  wrapPending = false;
}

void TerminalOutput::update(const TextScreen& screen) {
  const CursorState& c = screen.cursor;
  const bool cursorShown =
      c.visible && c.row >= 1 && c.row <= kScreenRows && c.column >= 1 && c.column <= kScreenColumns;
  if (!cursorShown) setVisibility(Visibility::Hidden);
  if (!screenKnown) {
    // Where the screen fills the window, the erase gives the cleared screen's own cells;
    // elsewhere the window beyond the screen keeps the terminal's colours.
    const bool fills = windowRows == kScreenRows && windowColumns == kScreenColumns;
    clearWindow(fills ? wanted(Cell{' ', kNormalAttribute}).look : CellLook{});
    screenKnown = true;
  }
  for (int row = 1; row <= kScreenRows; ++row) updateRow(screen, row);
  lastCells = screen.cells;
  cellsKnown = true;
  if (!cursorShown) return;
  moveTo(c.row, c.column);
  // The insert shape starts in the upper half of the character cell; the normal shape lies low.
  const bool block = c.startLine * 2 <= c.stopLine;
  if (caps.cursorShape.empty()) {
    // Without Ss the insert shape is the terminal's "very visible" cursor, a block on the
    // Linux console.
    setVisibility(block ? Visibility::VeryVisible : Visibility::Normal);
    return;
  }
  setVisibility(Visibility::Normal);
  const int wantedShape = block ? kShapeBlock : kShapeUnderline;
  if (wantedShape != shape) out += withParameters(caps.cursorShape, wantedShape);
  shape = wantedShape;
}

void TerminalOutput::updateRow(const TextScreen& screen, int row) {
  const std::size_t base = static_cast<std::size_t>(row - 1) * kScreenColumns;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const std::size_t i = base + static_cast<std::size_t>(column - 1);
    if (cellsKnown && screen.cells[i] == lastCells[i]) continue;
    const TerminalCell cell = wanted(screen.cells[i]);
    if (shown[i] == cell) continue;
    if (erasable(cell)) {
      // The run of such blanks from here, to its last cell that changed.
      int last = column;
      for (int j = column + 1; j <= kScreenColumns; ++j) {
        const TerminalCell next = wanted(screen.cells[base + static_cast<std::size_t>(j - 1)]);
        if (!(next == cell)) break;
        if (!(shown[base + static_cast<std::size_t>(j - 1)] == next)) last = j;
      }
      bool changesAfter = false;
      for (int j = last + 1; j <= kScreenColumns && !changesAfter; ++j) {
        const std::size_t k = base + static_cast<std::size_t>(j - 1);
        changesAfter = !(shown[k] == wanted(screen.cells[k]));
      }
      const int count = last - column + 1;
      const std::string erasing = eraseBy(count);
      // An erase leaves the cursor where it was; the cells after the run are then a move away.
      std::string moveOn;
      if (changesAfter && !horizontal(moveOn, row, column, last + 1)) moveOn.assign(static_cast<std::size_t>(count), ' ');
      if (erasing.size() + moveOn.size() < static_cast<std::size_t>(count)) {
        moveTo(row, column);
        setPen(cell.look);
        out += erasing;
        for (int j = column; j <= last; ++j) shown[base + static_cast<std::size_t>(j - 1)] = cell;
      } else {
        for (int j = column; j <= last; ++j) put(row, j, cell);
      }
      column = last;
      continue;
    }
    put(row, column, cell);
  }
}

void TerminalOutput::put(int row, int column, const TerminalCell& cell) {
  if (row == windowRows && column == windowColumns && caps.autoMargins && !caps.eatsNewline) {
    putLastCell(row, column, cell);
    return;
  }
  moveTo(row, column);
  setPen(cell.look);
  out += glyphs[cell.character];
  shown[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = cell;
  advance();
}

// The window's last cell, where writing a character would scroll the window: written with the
// automatic margins off, or one cell early and pushed into place by inserting the one before it.
// A terminal with neither keeps what it shows there.
void TerminalOutput::putLastCell(int row, int column, const TerminalCell& cell) {
  const std::size_t i = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
  if (!caps.autoMarginsOff.empty() && !caps.autoMarginsOn.empty()) {
    moveTo(row, column);
    setPen(cell.look);
    out += caps.autoMarginsOff;
    out += glyphs[cell.character];
    out += caps.autoMarginsOn;
  } else if (!caps.insertCharacter.empty() && column > 1 && shown[i - 1].character != 0) {
    const TerminalCell before = shown[i - 1];
    moveTo(row, column - 1);
    setPen(cell.look);
    out += glyphs[cell.character];
    cursorColumn = column;
    moveTo(row, column - 1);
    out += caps.insertCharacter;
    setPen(before.look);
    out += glyphs[before.character];
  }
  shown[i] = cell;
  forgetCursor();
}

void TerminalOutput::advance() {
  if (cursorColumn < windowColumns) {
    ++cursorColumn;
  } else if (caps.autoMargins && caps.eatsNewline) {
    wrapPending = true;  // at the last column until a carriage return or an absolute move
  } else {
    cursorRow = cursorColumn = 0;
  }
}

// The cheapest of an absolute move, moves along the row, carriage return and line feeds, and
// writing again the characters the terminal already shows on the way.
void TerminalOutput::moveTo(int row, int column) {
  if (row == cursorRow && column == cursorColumn && !wrapPending) return;
  std::string best;
  bool found = false;
  const auto consider = [&](std::string&& move) {
    if (!found || move.size() < best.size()) best = std::move(move);
    found = true;
  };
  if (cursorRow > 0) {
    std::string down;
    if (row > cursorRow && !caps.cursorDown.empty())
      for (int r = cursorRow; r < row; ++r) down += caps.cursorDown;
    if (row == cursorRow || !down.empty()) {
      std::string move = down;
      // Waiting to wrap, the cursor takes only a carriage return as a move it can be trusted with.
      if (!wrapPending && horizontal(move, row, cursorColumn, column)) consider(std::move(move));
      move = caps.carriageReturn + down;
      if (horizontal(move, row, 1, column)) consider(std::move(move));
    }
  }
  // The absolute move is filled in only where it can be the cheapest.
  if (!found || best.size() > shortestAddress) consider(withParameters(caps.cursorAddress, row - 1, column - 1));
  out += best;
  cursorRow = row;
  cursorColumn = column;
  wrapPending = false;
}

// Appends the cheapest move along a row; false when there is none.
bool TerminalOutput::horizontal(std::string& move, int row, int from, int to) const {
  if (from == to) return true;
  std::string best;
  bool found = false;
  const auto consider = [&](std::string&& candidate) {
    if (!found || candidate.size() < best.size()) best = std::move(candidate);
    found = true;
  };
  if (to > from) {
    if (to == from + 1 && !caps.cursorRight.empty()) consider(std::string(caps.cursorRight));
    if (!forwardBy.empty()) consider(forwardBy(to - from));
    if (screenKnown && row <= kScreenRows && to <= kScreenColumns + 1) {
      std::string again;
      const std::size_t base = static_cast<std::size_t>(row - 1) * kScreenColumns;
      bool possible = true;
      for (int c = from; c < to && possible; ++c) {
        const TerminalCell& cell = shown[base + static_cast<std::size_t>(c - 1)];
        possible = rewritable(cell) && (!found || again.size() < best.size());
        again += glyphs[cell.character];
      }
      if (possible) consider(std::move(again));
    }
  } else {
    if (!backBy.empty()) consider(backBy(from - to));
    if (!caps.cursorLeft.empty() && from - to <= 4) {
      std::string back;
      for (int c = to; c < from; ++c) back += caps.cursorLeft;
      consider(std::move(back));
    }
  }
  if (!toColumn.empty()) consider(toColumn(to - 1));
  if (found) move += best;
  return found;
}

// A shown cell that the current pen writes again unchanged.
bool TerminalOutput::rewritable(const TerminalCell& cell) const {
  if (!penKnown || cell.character == 0) return false;
  if (cell.look.foreground != kAnyColour) return cell.look == pen;
  return cell.look.background == pen.background && !pen.underline && !pen.reverse;
}

void TerminalOutput::setPen(CellLook look) {
  if (look.foreground == kAnyColour) {
    look.foreground = penKnown ? pen.foreground : kOwnColour;
    look.bold = penKnown && pen.bold;
  }
  look.bold = look.bold && !caps.bold.empty();
  look.underline = look.underline && !caps.underline.empty();
  look.reverse = look.reverse && !caps.reverse.empty();
  if (penKnown && look == pen) return;
  bool joinable = false;
  // An attribute goes off only with all the others and the colours.
  if (!penKnown || (pen.bold && !look.bold) || (pen.underline && !look.underline) || (pen.reverse && !look.reverse)) {
    appendSgr(out, caps.resetAttributes, joinable);
    pen = CellLook{};
    penKnown = true;
  }
  if ((look.foreground == kOwnColour && pen.foreground != kOwnColour) ||
      (look.background == kOwnColour && pen.background != kOwnColour)) {
    if (!caps.originalColours.empty()) {
      appendSgr(out, caps.originalColours, joinable);
      pen.foreground = pen.background = kOwnColour;
    } else {
      appendSgr(out, caps.resetAttributes, joinable);
      pen = CellLook{};
    }
  }
  if (look.bold && !pen.bold) appendSgr(out, caps.bold, joinable);
  if (look.underline && !pen.underline) appendSgr(out, caps.underline, joinable);
  if (look.reverse && !pen.reverse) appendSgr(out, caps.reverse, joinable);
  if (look.foreground != pen.foreground) appendSgr(out, foreground(look.foreground), joinable);
  if (look.background != pen.background) appendSgr(out, background(look.background), joinable);
  pen = look;
}

void TerminalOutput::setVisibility(Visibility v) {
  if (v == visibility) return;
  switch (v) {
    case Visibility::Hidden:
      out += caps.hideCursor;
      break;
    case Visibility::Normal:
      out += caps.normalCursor;
      break;
    case Visibility::VeryVisible:
      // Some terminals take the very visible cursor as a blink mode only, not as showing it.
      if (visibility != Visibility::Normal || caps.veryVisibleCursor.empty()) out += caps.normalCursor;
      out += caps.veryVisibleCursor;
      break;
    case Visibility::Unknown:
      break;
  }
  visibility = v;
}

void TerminalOutput::showNotice(std::string_view text) {
  setVisibility(Visibility::Hidden);
  clearWindow(CellLook{});
  screenKnown = false;
  int row = 1;
  while (row <= windowRows) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // On the last row the window's last cell stays empty, so that nothing scrolls.
    const std::size_t room = static_cast<std::size_t>(windowColumns - (row == windowRows ? 1 : 0));
    if (line.size() > room) line = line.substr(0, room);
    moveTo(row, 1);
    out += line;
    cursorColumn += static_cast<int>(line.size());
    if (cursorColumn > windowColumns) cursorRow = cursorColumn = 0;  // waiting to wrap, or wrapped
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++row;
  }
}

}  // namespace tablorix
