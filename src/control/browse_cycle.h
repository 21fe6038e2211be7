#pragma once
#include "control/program.h"

namespace tablorix {

// Runs the program to its end and returns the exit status.
int runProgram(Program& p);
// Rewrites the index file when it changed, with its message on row 17; a signal to end that
// came meanwhile then ends the program (InputClosed).
void rewriteIndex(Program& p);

}  // namespace tablorix
