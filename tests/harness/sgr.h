#pragma once
// The pen that select-graphic-rendition sequences (ESC [ parameters m) leave, for the tests that
// read a terminal's output back: the small terminal emulator and the captures of a tmux pane.
#include <optional>
#include <string_view>
#include <vector>

namespace tablorix::testing {

// Colours as ANSI colour numbers (0-7, 8-15 the bright ones, up to 255 indexed), -1 for the
// terminal's own.
struct SgrPen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const SgrPen&) const = default;
};

// The numbers of a parameter string such as "1;31"; an empty one counts as 0.
inline std::vector<int> sgrNumbers(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (const char c : parameters) {
    if (c == ';')
      numbers.push_back(0);
    else if (c >= '0' && c <= '9')
      numbers.back() = numbers.back() * 10 + (c - '0');
  }
  return numbers;
}

// From `base` (30 for the foreground, 40 for the background): the eight colours, the terminal's
// own at base + 9, the bright ones at base + 60.
inline bool sgrColour(int v, int base, int& colour) {
  if (v >= base && v <= base + 7)
    colour = v - base;
  else if (v == base + 9)
    colour = -1;
  else if (v >= base + 60 && v <= base + 67)
    colour = v - base - 60 + 8;
  else
    return false;
  return true;
}

// Applies one sequence's parameters in turn; the first one it does not know, if any, with the
// pen as it stood there.
inline std::optional<int> applySgr(const std::vector<int>& p, SgrPen& pen) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      pen = SgrPen{};
    } else if (v == 1 || v == 22) {
      pen.bold = v == 1;
    } else if (v == 4 || v == 24) {
      pen.underline = v == 4;
    } else if (v == 7 || v == 27) {
      pen.reverse = v == 7;
    } else if (v == 10) {
      // the primary font
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.foreground : pen.background) = p[i + 2];
      i += 2;
    } else if (!sgrColour(v, 30, pen.foreground) && !sgrColour(v, 40, pen.background)) {
      return v;
    }
  }
  return std::nullopt;
}

}  // namespace tablorix::testing
