#pragma once
#include <optional>

#include "common/text.h"

namespace tablorix {

struct Program;

// The prompt-and-key routine every question goes through: prompt in red at the cursor, one
// character without echo, upper-cased.
unsigned char askKey(Program& p, std::optional<Text> prompt, bool beepFirst);
void pauseForKey(Program& p);
void showHelp(Program& p);

}  // namespace tablorix
