#pragma once
// The cell model of the 25 x 80 text screen that every drawing routine writes into.
#include <array>
#include <cstdint>

namespace tablorix {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;  // W, the row width every layout assumes

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;  // background * 16 + foreground
  bool operator==(const Cell&) const = default;
};

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;
  int startLine = 5;  // scan lines of the cursor shape
  int stopLine = 7;
};

struct PrintColours {
  int foreground = 7;
  int background = 0;
  int border = 0;
};

struct TextScreen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};  // row-major, cell 0 is row 1 column 1
  CursorState cursor;
  PrintColours print;
};

inline Cell& cellAt(TextScreen& s, int row, int column) {
  return s.cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
}
inline const Cell& cellAt(const TextScreen& s, int row, int column) {
  return s.cells[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// The ColourScheme, chosen once at start-up for a monochrome or a colour display.
struct ColourScheme {
  std::uint8_t normalAttribute = 7;
  std::uint8_t keyDigitAttribute = 14;
  std::uint8_t keyLabelAttribute = 15;
  int cursorStartLine = 5;
  int cursorStopLine = 7;
};

ColourScheme colourSchemeFor(bool monochrome);

}  // namespace tablorix
