#pragma once
// The field and position taken from the cursor when a key is read: the editing operations and
// the wrap step work on them even after the key has moved the cursor.
#include "editor/field_editor.h"

namespace tablorix {

inline const FieldDef& keyTimeFieldDef(const FieldEditor& e, const EditorView& v) {
  return fieldAt(v.fields, e.keyTimeField);
}
inline Text& keyTimeText(const FieldEditor& e, const EditorView& v) {
  return v.texts[static_cast<size_t>(e.keyTimeField)];
}
inline int lastFieldRow(const EditorView& v) { return v.fields.count + kFirstFieldRow - 1; }

// Brings a cursor that a key moved off the value areas back onto a field row.
void wrapStep(FieldEditor& e, const EditorView& v);

}  // namespace tablorix
