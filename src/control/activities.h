#pragma once
// The activities that run editor forms of their own: adding and the find. Each ends with what
// its caller acts on, or gives up for a step of the browse cycle.
#include "control/editor_commands.h"
#include "control/program.h"
#include "records/find.h"

namespace tablorix {

// Runs add forms until adding stops; the end of the form's run that stopped it.
RunEnd addRecords(Program& p);

// How a find ended; a form left untouched comes back with its run as it ended.
struct FindOutcome {
  LeaveTo leaveTo;
  FindEnd end = FindEnd::NotFound;
  FieldEditor form;
};

// The find form, then the search when something was typed.
FindOutcome runFind(Program& p);
// The search on from the last match with the criteria of the last find; the form when there
// are none yet.
FindOutcome runFindNext(Program& p);

}  // namespace tablorix
