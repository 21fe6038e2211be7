#pragma once
#include <array>
#include <cstdint>

#include "common/text.h"

namespace tablorix {

struct HelpLine {
  std::uint8_t attribute;
  const char* text;
};

// Row n of the help screen is entry n - 1; the first three also make up the start screen.
extern const std::array<HelpLine, 24> kHelpScreen;

struct KeyBarSlot {
  char digit;
  const char* label;
  bool changesRecords = false;  // a key refused to a database opened for looking only
};
extern const std::array<KeyBarSlot, 10> kKeyBar;

}  // namespace tablorix
