#pragma once
#include <optional>
#include <span>

#include "common/text.h"
#include "console/console.h"

namespace tablorix {

// The prompt-and-key routine every question goes through: prompt in red at the cursor, one
// character without echo, upper-cased; leaves the bright colours and the cursor hidden.
unsigned char askKey(Console& c, std::optional<Text> prompt, bool beepFirst);
// "Press any key to continue:" on row 25, one key, then a cleared screen.
void pauseForKey(Console& c);
// The help screen with the lines of the keys given, then the pause.
void showHelp(Console& c, std::span<const Text> keyLines);

}  // namespace tablorix
