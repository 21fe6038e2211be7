#pragma once
// Moving the current position over the in-memory index.

namespace tablorix {

struct Program;

void advanceToLive(Program& p);
void stepBackTwo(Program& p);
void positionAtLast(Program& p);
void positionAtFirst(Program& p, bool restartFindScan);
void previousRecord(Program& p);
void returnFromHelp(Program& p);
// In Find mode a beep and the editor run goes on; otherwise browsing resumes at the advance step.
void finishNavigation(Program& p);

}  // namespace tablorix
