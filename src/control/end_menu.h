#pragma once
#include "control/program.h"

namespace tablorix {

// Shows the end-of-database menu. E, F, L and C resume browsing; A repaints the browse screen
// and returns, and whatever opened the menu goes on to adding its own way.
void runEndMenu(Program& p);

}  // namespace tablorix
