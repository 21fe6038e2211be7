#pragma once
// Editor runs whose commands are carried out: a command either lets the run's key loop go on,
// ends the run with an outcome for the activity that started it, or gives up every activity in
// progress for a step of the browse cycle.
#include "control/program.h"
#include "editor/field_editor.h"

namespace tablorix {

// How a run ended for the activity that started it.
struct RunEnd {
  LeaveTo leaveTo;  // set: the activity ends at once, without doing anything more
  RunEnding outcome = RunEnding::Stop;
  bool changed = false;
  bool addingChosen = false;  // an add form's run: choice A at the menu it opened
};

inline RunEnd leaving(BrowseStep step) { return RunEnd{step}; }

// Runs the editor afresh in a mode, carrying out the commands its keys give, until the run ends.
RunEnd runGivingCommands(Program& p, FieldEditor& run, EditorMode mode);

}  // namespace tablorix
