#pragma once
#include "control/program.h"

namespace tablorix {

// Runs the program to its end and returns the exit status.
int runProgram(Program& p);
void openDatabase(Program& p);
void repaintBrowseScreen(Program& p);
void exitProgram(Program& p);
void shutdown(Program& p);

}  // namespace tablorix
