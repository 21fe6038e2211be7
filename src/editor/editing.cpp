#include "editor/editing.h"

#include <algorithm>

#include "editor/edited_field.h"

namespace tablorix {

namespace {

// The whole working text from the first value column, never past the end of the row.
void redrawText(const FieldEditor& e, const EditorView& v) {
  const Text shown = substring(keyTimeText(e, v), 1, kScreenColumns - kFirstValueColumn + 1);
  putText(v.console, e.cursorRow, kFirstValueColumn, e.typingAttribute, shown);
}

void finishEdit(FieldEditor& e, const EditorView& v) {
  redrawText(e, v);
  e.changed = true;
  wrapStep(e, v);
}

}  // namespace

// A delete position past the text, or past the window the field's last column bounds, names no
// character: the text stays as it is.
void deleteCharacter(FieldEditor& e, const EditorView& v) {
  Text& t = keyTimeText(e, v);
  const int d = e.deletePosition;
  const int last = keyTimeFieldDef(e, v).lastColumn;
  overlay(t, d, last - d + 1, substring(t, d + 1, last - d) + " ");
  finishEdit(e, v);
}

void deleteAtCursor(FieldEditor& e, const EditorView& v) {
  e.deletePosition = e.keyTimePosition;
  deleteCharacter(e, v);
}

void blankToEnd(FieldEditor& e, const EditorView& v) {
  const int blanks = keyTimeFieldDef(e, v).lastColumn - e.cursorColumn + 1;
  overlay(keyTimeText(e, v), e.keyTimePosition, kRestOfText, Text(static_cast<size_t>(std::max(0, blanks)), ' '));
  finishEdit(e, v);
}

void typeCharacter(FieldEditor& e, const EditorView& v, unsigned char c) {
  Text& t = keyTimeText(e, v);
  const Text typed(1, static_cast<char>(c));
  const int position = e.keyTimePosition;
  if (e.insert) {
    const int window = keyTimeFieldDef(e, v).lastColumn - position;
    overlay(t, position, window, typed + substring(t, position, window));
    ++e.cursorColumn;
    finishEdit(e, v);
    return;
  }
  overlay(t, position, 1, typed);
  putText(v.console, e.cursorRow, e.cursorColumn, e.typingAttribute, typed);
  ++e.cursorColumn;
  e.changed = true;
  wrapStep(e, v);
}

}  // namespace tablorix
