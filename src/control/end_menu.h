#pragma once
#include "editor/field_editor.h"

namespace tablorix {

enum class MenuOpenerKind { AdvanceStep, EditorRun };

struct MenuOpener {
  MenuOpenerKind kind = MenuOpenerKind::AdvanceStep;
  EditorMode mode = EditorMode::Edit;  // for EditorRun
};

// Shows the end-of-database menu. E, F, L and C resume browsing; A returns, after adding, the
// outcome with which adding stopped.
EditorOutcome runEndMenu(Program& p, MenuOpener opener);

}  // namespace tablorix
