#pragma once
// The commands given from inside the field editor. Each either lets the run's key loop go on,
// makes the run return an outcome, or leaves the run through resumeBrowsing.
#include <optional>

#include "editor/field_editor.h"

namespace tablorix {

void helpCommand(Program& p);
void firstCommand(Program& p);
void lastCommand(Program& p);
void deleteCommand(Program& p);
std::optional<EditorOutcome> findCommand(Program& p);
std::optional<EditorOutcome> findNextCommand(Program& p);
// The end-of-database menu; it comes back only after its choice A, with the key that ended adding.
EditorOutcome menuCommand(Program& p);

}  // namespace tablorix
