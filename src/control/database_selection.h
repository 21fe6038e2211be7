#pragma once
#include "control/program.h"

namespace tablorix {

// Settles the database name, and the index layout "/3" asks for, from the command tail or the
// prompt; may throw Restart.
void selectDatabaseName(Program& p);
void pauseAfterLoad(Program& p);

}  // namespace tablorix
