#pragma once
// A small terminal for the tests: it takes what the terminal backend writes for a terminfo
// entry and keeps the cells, colours and cursor a terminal of that entry would show, so that a
// test compares them with the program's cells. Anything it does not understand is an error.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "console/terminal_capabilities.h"
#include "harness/sgr.h"

namespace tablorix::testing {

struct EmulatedCell {
  char32_t glyph = U' ';
  int foreground = -1;  // an ANSI colour number, -1 for the terminal's own
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const EmulatedCell&) const = default;
};

struct EmulatedTerminal {
  EmulatedTerminal(const TerminalCapabilities& caps, int height, int width)
      : rows(height), columns(width), autoMargins(caps.autoMargins), eatsNewline(caps.eatsNewline),
        erasesWithBackground(caps.erasesWithBackground), cells(blankScreen()), normalCells(blankScreen()) {}

  int rows, columns;
  bool autoMargins, eatsNewline, erasesWithBackground;
  std::vector<std::vector<EmulatedCell>> cells;
  std::vector<std::vector<EmulatedCell>> normalCells;  // the normal screen while the alternate one shows
  bool alternate = false;
  int row = 0, column = 0;  // the cursor, from 0
  bool pendingWrap = false; // xenl: the last column written, the wrap comes with the next character
  bool cursorVisible = true;
  int cursorShape = 0;
  bool pasteMode = false;
  bool metaSendsEscape = false;  // xterm's mode 1036: Alt sends Esc before the key
  // GNU screen with altscreen off, and other terminals whose entry claims an alternate screen
  // they do not have, ignore the switch.
  bool hasAlternateScreen = true;
  SgrPen penAtLastErase;  // the pen when the latest erase ran, which colours it on many terminals
  int bells = 0;
  int scrolls = 0;          // a screen program never scrolls: any is a fault
  SgrPen pen;
  std::vector<std::string> errors;  // sequences it did not understand

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }

  // Counts from 0, while cellAt in the tests counts from 1. A place outside the grid throws
  // std::out_of_range.
  const EmulatedCell& at(int r, int c) const { return cells.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }

 private:
  std::vector<std::vector<EmulatedCell>> blankScreen() const {
    return std::vector<std::vector<EmulatedCell>>(static_cast<std::size_t>(rows),
                                                  std::vector<EmulatedCell>(static_cast<std::size_t>(columns)));
  }

  // The blank that erasing, scrolling and inserting leave behind. At most the pen's background
  // carries over; its foreground, bold, underline and reverse do not.
  EmulatedCell erased() const {
    EmulatedCell c;
    if (erasesWithBackground) c.background = pen.background;
    return c;
  }

  void fail(std::string_view what, std::string_view bytes) {
    std::string shown;
    for (const char ch : bytes) shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
    errors.push_back(std::string(what) + ": " + shown);
  }

  // Each CSI cursor move ends here, because put indexes cells without a check. In a window of 25
  // rows, a move to row 100 stops at index 24. Moving also cancels a wrap that was still waiting.
  void clamp() {
    row = std::clamp(row, 0, rows - 1);
    column = std::clamp(column, 0, columns - 1);
    pendingWrap = false;
  }

  // On the bottom row the cursor stays where it is: the top row is dropped and a blank one added
  // below, which keeps the number of rows. The column is left to the caller.
  void lineFeed() {
    if (row + 1 < rows) {
      ++row;
      return;
    }
    ++scrolls;
    cells.erase(cells.begin());
    cells.push_back(std::vector<EmulatedCell>(static_cast<std::size_t>(columns), erased()));
  }

  void put(char32_t glyph) {
    if (pendingWrap) {
      pendingWrap = false;
      column = 0;
      lineFeed();
    }
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        EmulatedCell{glyph, pen.foreground, pen.background, pen.bold, pen.underline, pen.reverse};
    // With 80 columns, a character at index 79 has three outcomes. With eatsNewline the cursor
    // stays there and the next character wraps first; with automatic margins alone it wraps at
    // once, which scrolls if this was the bottom row; without them it stays and the next character
    // overwrites the cell.
    if (column + 1 < columns) {
      ++column;
    } else if (autoMargins && eatsNewline) {
      pendingWrap = true;
    } else if (autoMargins) {
      column = 0;
      lineFeed();
    }
  }

  void erase(int r, int from, int to) {
    penAtLastErase = pen;
    for (int c = from; c < to && c < columns; ++c) cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = erased();
  }

  void sgr(const std::vector<int>& p) {
    if (const auto unknown = applySgr(p, pen)) fail("SGR parameter " + std::to_string(*unknown), "");
  }

  void mode(bool privateMode, const std::vector<int>& p, bool set, std::string_view seq) {
    for (const int m : p) {
      if (privateMode && (m == 1049 || m == 47)) {
        if (set != alternate && hasAlternateScreen) {
          if (set) {
            normalCells = cells;
            cells = blankScreen();
          } else {
            cells = normalCells;
          }
          alternate = set;
        }
      } else if (privateMode && m == 25) {
        cursorVisible = set;
      } else if (privateMode && m == 7) {
        autoMargins = set;
      } else if (privateMode && m == 2004) {
        pasteMode = set;
      } else if (privateMode && m == 1036) {
        metaSendsEscape = set;
      } else if ((privateMode && m == 12) || (!privateMode && m == 34)) {
        // blinking and the very visible cursor: not tracked
      } else {
        fail("mode", seq);
      }
    }
  }

  void csi(char privateMark, std::string_view params, char intermediate, char final, std::string_view seq) {
    const std::vector<int> p = sgrNumbers(params);
    const int n = std::max(p[0], 1);
    if (intermediate == ' ' && final == 'q') {
      cursorShape = p[0];
      return;
    }
    if (intermediate != 0) return fail("intermediate", seq);
    if (privateMark == '?' && (final == 'h' || final == 'l')) return mode(true, p, final == 'h', seq);
    if (privateMark == '?' && final == 'c') return;  // the Linux console's cursor size
    if (privateMark == '?' && (final == 's' || final == 'r')) return saveOrRestoreModes(p, final == 's', seq);
    if (privateMark != 0) return fail("private", seq);
    switch (final) {
      case 'H':
        row = (p.size() > 0 ? std::max(p[0], 1) : 1) - 1;
        column = (p.size() > 1 ? std::max(p[1], 1) : 1) - 1;
        clamp();
        break;
      case 'C': column += n; clamp(); break;
      case 'D': column -= n; clamp(); break;
      case 'A': row -= n; clamp(); break;
      case 'B': row += n; clamp(); break;
      case 'G': column = n - 1; clamp(); break;
      case 'X': erase(row, column, column + n); pendingWrap = false; break;
      case 'K': erase(row, column, columns); break;
      case 'J':
        if (p[0] == 2) {
          for (int r = 0; r < rows; ++r) erase(r, 0, columns);
        } else if (p[0] == 0) {
          erase(row, column, columns);
          for (int r = row + 1; r < rows; ++r) erase(r, 0, columns);
        } else {
          fail("erase", seq);
        }
        break;
      case '@': {
        auto& line = cells[static_cast<std::size_t>(row)];
        for (int k = 0; k < n; ++k) {
          line.insert(line.begin() + column, erased());
          line.pop_back();
        }
        pendingWrap = false;
        break;
      }
      case 'm': sgr(p); break;
      case 'h':
      case 'l': mode(false, p, final == 'h', seq); break;
      case 't': break;  // window operations
      case 'r':  // the scrolling region: only the whole window, which is all there is here
        if (params.empty()) break;
        return fail("scrolling region", seq);
      default: fail("CSI", seq);
    }
  }

  // xterm's save and restore of private modes (XTSAVE, XTRESTORE); only mode 1036 is kept.
  void saveOrRestoreModes(const std::vector<int>& p, bool save, std::string_view seq) {
    for (const int m : p) {
      if (m != 1036) return fail("saved mode", seq);
      if (save) {
        savedMetaSendsEscape = metaSendsEscape;
      } else {
        metaSendsEscape = savedMetaSendsEscape;
      }
    }
  }

  // Returns the index just after the sequence, or the end of the bytes when it is cut short.
  std::size_t escape(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size()) {
      fail("cut short", b.substr(i));
      return b.size();
    }
    const char kind = b[i + 1];
    if (kind == '[') {
      // The parts come in a fixed order: private mark, parameters, intermediate, final byte. ESC [
      // 2 space q thus gives parameters "2", a space as intermediate and q as final, which sets
      // the cursor shape to 2.
      std::size_t j = i + 2;
      char privateMark = 0, intermediate = 0;
      if (j < b.size() && (b[j] == '?' || b[j] == '>')) privateMark = b[j++];
      const std::size_t paramsStart = j;
      while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
      const std::string_view params = b.substr(paramsStart, j - paramsStart);
      if (j < b.size() && b[j] >= 0x20 && b[j] <= 0x2f) intermediate = b[j++];
      if (j >= b.size()) {
        fail("cut short", b.substr(i));
        return b.size();
      }
      csi(privateMark, params, intermediate, b[j], b.substr(i, j + 1 - i));
      return j + 1;
    }
    if (kind == ']') {  // an operating system command, to BEL
      const std::size_t end = b.find('\a', i);
      return end == std::string_view::npos ? b.size() : end + 1;
    }
    if (kind == '(' && i + 2 < b.size()) return i + 3;  // character set
    if (kind == '7') {
      // Only the position is saved; the pen stays as it is through save and restore.
      savedRow = row, savedColumn = column;
      return i + 2;
    }
    if (kind == '8') {
      row = savedRow, column = savedColumn;
      clamp();
      return i + 2;
    }
    fail("escape", b.substr(i, 2));
    return i + 2;
  }

  std::size_t step(std::string_view b, std::size_t i) {
    // Where char is signed, UTF-8 bytes are negative and would pass the test for control bytes
    // below 0x20, hence the cast.
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) return escape(b, i);
    if (c == '\r') {
      column = 0;
      pendingWrap = false;
    } else if (c == '\n') {
      // The column stands, so a new line at the left edge takes a carriage return as well.
      lineFeed();
      pendingWrap = false;
    } else if (c == '\b') {
      if (column > 0) --column;
      pendingWrap = false;
    } else if (c == '\a') {
      ++bells;
    } else if (c == 0x0e || c == 0x0f) {
      // shift out and in: character sets
    } else if (c < 0x20 || c == 0x7f) {
      fail("control byte", b.substr(i, 1));
    } else if (c < 0x80) {
      put(c);
    } else {
      const Utf8Char u = decodeUtf8(b, i);
      if (u.fault != Utf8Fault::kNone) {
        fail("broken UTF-8", b.substr(i, u.length));
      } else {
        put(u.codePoint);
      }
      return i + u.length;
    }
    return i + 1;
  }

  int savedRow = 0, savedColumn = 0;
  bool savedMetaSendsEscape = false;
};

}  // namespace tablorix::testing
