#pragma once
#include "editor/field_editor.h"

namespace tablorix {

// Runs add forms until adding stops; returns the outcome of the run that stopped it.
EditorOutcome addRecords(Program& p);

}  // namespace tablorix
