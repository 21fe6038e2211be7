#pragma once
// The extended keys of the field editor: the KeyTable, the FunctionKeyTable and the commands.
#include <cstdint>
#include <optional>

#include "editor/field_editor.h"

namespace tablorix {

// Fills the editor's KeyTable from the list of scan codes (closed by the sentinel 999).
void setUpKeyTable(Program& p);

// Performs the action of an extended key; an outcome when the run is to return with it.
std::optional<EditorOutcome> dispatchExtendedKey(Program& p, std::uint8_t scanCode);

}  // namespace tablorix
