#pragma once
#include "control/program.h"

namespace tablorix {

// Shows the end-of-database menu. E, F, L and C give the step at which browsing goes on; A
// repaints the browse screen and gives none: whatever opened the menu goes on to adding its
// own way. A database opened for looking only is offered no A.
LeaveTo runEndMenu(Program& p);

}  // namespace tablorix
