/*
 * Asks for single keys: showHelp draws its rows and ends in pauseForKey, which waits through
 * askKey.
 */
#include "console/prompts.h"

#include "console/screen_layout.h"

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
  // askKey prints at the cursor, so it is placed first; the help rows end at 24.
  setCursor(c, 25, 1);
  askKey(c, Text("Press any key to continue:"), false);
  clearScreen(c);
}

void showHelp(Console& c, std::span<const Text> keyLines) {
  normalPreset(c);
  clearScreen(c);
  drawHelpRows(c, helpScreen(keyLines));
  pauseForKey(c);
}

}  // namespace tablorix
