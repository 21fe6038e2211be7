#pragma once
#include "editor/field_editor.h"
#include "records/record_session.h"

namespace tablorix {

// How adding stopped: the outcome of the form run that stopped it, and that run's changed flag.
struct AddingEnd {
  EditorOutcome outcome = EditorOutcome::Escape;
  bool changed = false;
};

// Runs add forms until adding stops.
AddingEnd addRecords(RecordSession& s, EditorCommands& commands);

}  // namespace tablorix
