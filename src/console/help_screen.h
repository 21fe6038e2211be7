#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace tablorix {

struct HelpLine {
  std::uint8_t attribute;
  Text text;
};

inline constexpr int kHelpScreenRows = 24;

// The help screen's rows before the lines of the keys: the title, what the program does, and
// the heading of the keys; the first three also make up the start screen.
std::span<const HelpLine> helpHeading();

// The help screen, row n entry n - 1: the heading, then the lines of the keys the key table
// gives, then blank rows.
std::vector<HelpLine> helpScreen(std::span<const Text> keyLines);

struct KeyBarSlot {
  char digit;
  const char* label;
  bool changesRecords = false;  // a key refused to a database opened for looking only
};
// A slot for each function key, F1 to F10 (F10's digit 0).
inline constexpr std::array<KeyBarSlot, 10> kKeyBar = {{
    {'1', "Help"},         {'2', "Add", true}, {'3', "Prev"}, {'4', "Next"},  {'5', "Undo"},
    {'6', "Delete", true}, {'7', "      "},    {'8', "Find"}, {'9', "Again"}, {'0', "Quit"},
}};

constexpr bool everySlotLabelled() {
  for (const KeyBarSlot& slot : kKeyBar)
    if (slot.label == nullptr || slot.digit == 0) return false;
  return true;
}
static_assert(everySlotLabelled(), "a slot of the key bar without its digit or label");

}  // namespace tablorix
