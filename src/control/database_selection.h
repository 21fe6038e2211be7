#pragma once

namespace tablorix {

struct Program;

// Settles the database name from the command tail or the prompt; may throw Restart.
void selectDatabaseName(Program& p);
void pauseAfterLoad(Program& p);

}  // namespace tablorix
