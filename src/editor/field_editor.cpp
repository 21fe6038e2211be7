#include "editor/field_editor.h"

#include "console/keys.h"
#include "editor/editing.h"
#include "editor/key_dispatch.h"
#include "editor/edited_field.h"

namespace tablorix {

namespace {

// Visible only while a key is awaited; insert typing shows the tall shape.
void showCursor(const FieldEditor& e, Console& c) {
  setCursor(c, e.cursorRow, e.cursorColumn, true, e.insert ? 1 : c.scheme.cursorStartLine, c.scheme.cursorStopLine);
}

void takeKeyTime(FieldEditor& e) {
  e.keyTimeField = e.cursorRow - (kFirstFieldRow - 1);
  e.keyTimePosition = e.cursorColumn - (kFirstValueColumn - 1);
}

// The cursor on a field row, within the field's value area and on a character of its text: a
// field wider than the add form's text takes nothing past the text's end.
bool acceptsTyping(const FieldEditor& e, const EditorView& v) {
  return e.cursorRow >= kFirstFieldRow && e.cursorRow <= lastFieldRow(v) && e.cursorColumn >= kFirstValueColumn &&
         e.cursorColumn <= keyTimeFieldDef(e, v).lastColumn &&
         e.keyTimePosition <= static_cast<int>(keyTimeText(e, v).size());
}

// A typed character, or Backspace.
void typeKey(FieldEditor& e, const EditorView& v, unsigned char c) {
  if (v.readOnly && e.mode == EditorMode::Edit) {
    shortTone(v.console);
    return;
  }
  e.changed = true;  // whether or not the character is then taken
  if (c == ascii::Backspace) {
    if (e.cursorColumn > kFirstValueColumn) {
      e.deletePosition = e.keyTimePosition - 1;
      --e.cursorColumn;
    } else {
      e.deletePosition = 1;  // the character under the cursor goes
    }
    deleteCharacter(e, v);
    return;
  }
  if (acceptsTyping(e, v))
    typeCharacter(e, v, c);
  else
    shortTone(v.console);
}

}  // namespace

EditorOutcome runEditor(FieldEditor& e, EditorMode mode, const EditorView& v) {
  e = FieldEditor{};
  e.mode = mode;
  return continueEditor(e, v);
}

EditorOutcome continueEditor(FieldEditor& e, const EditorView& v) {
  for (;;) {
    showCursor(e, v.console);
    const Key key = readKey(v.console);
    setCursor(v.console, {}, {}, false);
    takeKeyTime(e);
    if (!takenByKeyTable(key)) {
      typeKey(e, v, key.character);
      continue;
    }
    if (const std::optional<EditorOutcome> outcome = dispatchKey(e, v, key)) return *outcome;
  }
}

}  // namespace tablorix
