#pragma once
// The extended keys of the field editor: the cursor and editing keys, the keys that end a run
// and the commands.
#include <cstdint>
#include <optional>

#include "editor/field_editor.h"

namespace tablorix {

// Performs the action of an extended key; an outcome when the run is to return with it.
std::optional<EditorOutcome> dispatchExtendedKey(FieldEditor& e, const EditorView& v, std::uint8_t scanCode);

}  // namespace tablorix
