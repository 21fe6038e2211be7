#pragma once
// A small terminal for the tests: it takes what the terminal backend writes for a terminfo
// entry and keeps the cells, colours and cursor a terminal of that entry would show, so that a
// test compares them with the program's cells. Anything it does not understand is an error.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_capabilities.h"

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
  int bells = 0;
  int scrolls = 0;          // a screen program never scrolls: any is a fault
  EmulatedCell pen;
  std::vector<std::string> errors;  // sequences it did not understand

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }

  const EmulatedCell& at(int r, int c) const { return cells.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }

 private:
  std::vector<std::vector<EmulatedCell>> blankScreen() const {
    return std::vector<std::vector<EmulatedCell>>(static_cast<std::size_t>(rows),
                                                  std::vector<EmulatedCell>(static_cast<std::size_t>(columns)));
  }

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

  void clamp() {
    row = std::clamp(row, 0, rows - 1);
    column = std::clamp(column, 0, columns - 1);
    pendingWrap = false;
  }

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
    EmulatedCell c = pen;
    c.glyph = glyph;
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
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
    for (int c = from; c < to && c < columns; ++c) cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = erased();
  }

  static std::vector<int> numbers(std::string_view p) {
    std::vector<int> n{0};
    for (const char ch : p) {
      if (ch == ';')
        n.push_back(0);
      else
        n.back() = n.back() * 10 + (ch - '0');
    }
    return n;
  }

  void sgr(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        pen = EmulatedCell{};
      } else if (v == 1) {
        pen.bold = true;
      } else if (v == 4) {
        pen.underline = true;
      } else if (v == 7) {
        pen.reverse = true;
      } else if (v == 10) {
        // the primary font
      } else if (v == 22) {
        pen.bold = false;
      } else if (v == 24) {
        pen.underline = false;
      } else if (v == 27) {
        pen.reverse = false;
      } else if (v >= 30 && v <= 37) {
        pen.foreground = v - 30;
      } else if (v == 39) {
        pen.foreground = -1;
      } else if (v >= 40 && v <= 47) {
        pen.background = v - 40;
      } else if (v == 49) {
        pen.background = -1;
      } else if (v >= 90 && v <= 97) {
        pen.foreground = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        pen.background = v - 100 + 8;
      } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? pen.foreground : pen.background) = p[i + 2];
        i += 2;
      } else {
        fail("SGR parameter " + std::to_string(v), "");
      }
    }
  }

  void mode(bool privateMode, const std::vector<int>& p, bool set, std::string_view seq) {
    for (const int m : p) {
      if (privateMode && (m == 1049 || m == 47)) {
        if (set != alternate) {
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
      } else if ((privateMode && m == 12) || (!privateMode && m == 34)) {
        // blinking and the very visible cursor: not tracked
      } else {
        fail("mode", seq);
      }
    }
  }

  void csi(char privateMark, std::string_view params, char intermediate, char final, std::string_view seq) {
    const std::vector<int> p = numbers(params);
    const int n = std::max(p[0], 1);
    if (intermediate == ' ' && final == 'q') {
      cursorShape = p[0];
      return;
    }
    if (intermediate != 0) return fail("intermediate", seq);
    if (privateMark == '?' && (final == 'h' || final == 'l')) return mode(true, p, final == 'h', seq);
    if (privateMark == '?' && final == 'c') return;  // the Linux console's cursor size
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
      default: fail("CSI", seq);
    }
  }

  std::size_t escape(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size()) {
      fail("cut short", b.substr(i));
      return b.size();
    }
    const char kind = b[i + 1];
    if (kind == '[') {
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
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) return escape(b, i);
    if (c == '\r') {
      column = 0;
      pendingWrap = false;
    } else if (c == '\n') {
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
      const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
      char32_t u = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0fu) : (c & 0x1fu);
      if (extra == 0 || i + static_cast<std::size_t>(extra) >= b.size()) {
        fail("broken UTF-8", b.substr(i, 1));
        return i + 1;
      }
      for (int k = 1; k <= extra; ++k) u = u << 6 | (static_cast<unsigned char>(b[i + static_cast<std::size_t>(k)]) & 0x3fu);
      put(u);
      return i + 1 + static_cast<std::size_t>(extra);
    }
    return i + 1;
  }

  int savedRow = 0, savedColumn = 0;
};

}  // namespace tablorix::testing
