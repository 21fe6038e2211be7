#include "console/prompts.h"

#include "console/help_screen.h"
#include "control/program.h"

namespace tablorix {

unsigned char askKey(Program& p, std::optional<Text> prompt, bool beepFirst) {
  Console& c = p.console;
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

void pauseForKey(Program& p) {
  setCursor(p.console, 25, 1);
  askKey(p, Text("Press any key to continue:"), false);
  clearScreen(p.console);
}

void showHelp(Program& p) {
  normalPreset(p.console);
  clearScreen(p.console);
  for (int row = 1; row <= 24; ++row) {
    const HelpLine& line = kHelpScreen[static_cast<size_t>(row - 1)];
    putText(p.console, row, 1, line.attribute, leftJustify(line.text, 79));
  }
  pauseForKey(p);
}

}  // namespace tablorix
