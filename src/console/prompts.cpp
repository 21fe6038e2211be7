#include "console/prompts.h"

#include "console/help_screen.h"

namespace tablorix {

unsigned char askKey(Console& c, std::optional<Text> prompt, bool beepFirst) {
  if (beepFirst) beep(c);
  if (prompt) {
    setPrintColours(c, 4, 0);
    printText(c, *prompt);
  }
  setCursor(c, {}, {}, true);
  brightPreset(c);
  const unsigned char key = readChar(c);
  setCursor(c, {}, {}, false);
  return upperCased(key);
}

void pauseForKey(Console& c) {
  setCursor(c, 25, 1);
  askKey(c, Text("Press any key to continue:"), false);
  clearScreen(c);
}

void showHelp(Console& c) {
  normalPreset(c);
  clearScreen(c);
  for (int row = 1; row <= 24; ++row) {
    const HelpLine& line = kHelpScreen[static_cast<size_t>(row - 1)];
    putText(c, row, 1, line.attribute, leftJustify(line.text, 79));
  }
  pauseForKey(c);
}

}  // namespace tablorix
