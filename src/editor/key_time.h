#pragma once
// The field and position taken from the cursor when a key is read: the editing operations and
// the wrap step work on them even after the key has moved the cursor.
#include "control/program.h"

namespace tablorix {

inline const FieldDef& keyTimeFieldDef(const Program& p) {
  return p.fields.fields[static_cast<size_t>(p.editor.keyTimeField)];
}
inline Text& keyTimeText(Program& p) { return p.browse.workingTexts[static_cast<size_t>(p.editor.keyTimeField)]; }
inline int lastFieldRow(const Program& p) { return p.fields.count + kFirstFieldRow - 1; }

// Brings a cursor that a key moved off the value areas back onto a field row.
void wrapStep(Program& p);

}  // namespace tablorix
