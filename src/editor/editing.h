#pragma once
// The cursor and editing actions of the extended keys.
#include "editor/field_editor.h"

namespace tablorix {

void cursorHome(FieldEditor& e, const EditorView& v);
void cursorUp(FieldEditor& e, const EditorView& v);
void cursorLeft(FieldEditor& e, const EditorView& v);
void cursorRight(FieldEditor& e, const EditorView& v);
void cursorEnd(FieldEditor& e, const EditorView& v);
void cursorDown(FieldEditor& e, const EditorView& v);
void toggleInsert(FieldEditor& e, const EditorView& v);
void deleteAtCursor(FieldEditor& e, const EditorView& v);
void wordLeft(FieldEditor& e, const EditorView& v);
void wordRight(FieldEditor& e, const EditorView& v);
void blankToEnd(FieldEditor& e, const EditorView& v);
void cursorTopLeft(FieldEditor& e, const EditorView& v);
// Enter on an add form: the next field's first column, in overwrite typing.
void nextFieldStart(FieldEditor& e, const EditorView& v);

// The character under the cursor goes at the delete position; the text closes up within the
// field's window.
void deleteCharacter(FieldEditor& e, const EditorView& v);
// A typed character at the cursor, overwriting or inserting.
void typeCharacter(FieldEditor& e, const EditorView& v, unsigned char c);

}  // namespace tablorix
