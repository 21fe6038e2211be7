#pragma once
// The keys of the field editor: the cursor and editing keys, the keys that end a run and the
// commands, in one table, which also gives the help screen its lines of the keys.
#include <optional>
#include <vector>

#include "common/text.h"
#include "console/keys.h"
#include "editor/field_editor.h"

namespace tablorix {

// Whether the key table acts on the key: every extended key (one it does not name is refused),
// and the character keys it names; other characters are typed.
bool takenByKeyTable(const Key& key);

// Performs the key's action; an outcome when the run is to return with it.
std::optional<EditorOutcome> dispatchKey(FieldEditor& e, const EditorView& v, const Key& key);

// Whether the key changes the record on screen or adds one, and is refused to a record for
// looking only (typing aside).
bool changesRecords(const Key& key);

// The help screen's lines of the keys, from the key table: the editing and positioning keys, a
// blank line, the keys of the commands; two keys to a line.
std::vector<Text> keyHelpLines();

}  // namespace tablorix
