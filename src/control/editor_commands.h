#pragma once
// The commands given from inside the field editor, run on the program's state. Each either lets
// the run's key loop go on, makes the run return an outcome, or leaves the run through
// resumeBrowsing.
#include "control/program.h"
#include "editor/field_editor.h"

namespace tablorix {

struct ProgramCommands final : EditorCommands {
  Program& p;
  explicit ProgramCommands(Program& program) : p(program) {}
  std::optional<EditorOutcome> run(EditorCommand command, FieldEditor& state) override;
};

}  // namespace tablorix
