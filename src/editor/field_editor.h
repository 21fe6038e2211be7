#pragma once
// The full-screen multi-field line editor that edits the record on screen, fills in the find
// form and fills in new records.
#include <cstdint>

#include "console/console.h"
#include "console/screen_layout.h"
#include "dbfiles/field_table.h"

namespace tablorix {

enum class EditorMode { Edit, Find, Add };

// What the key that ended a run asks for: the keys that end it for its caller to act on, and the
// commands, which the program around the editor carries out before the run goes on or ends.
enum class EditorOutcome {
  Enter, Escape, PgDn, F2, F4, F5, AltU, AltA, AltS,
  Help, Previous, First, Last, Delete, Find, FindNext, Menu,
};

inline bool isCommand(EditorOutcome o) { return o >= EditorOutcome::Help; }

// The state of one run.
struct FieldEditor {
  EditorMode mode = EditorMode::Edit;
  int cursorRow = kFirstFieldRow;
  int cursorColumn = kFirstValueColumn;
  bool insert = false;   // insert typing when set, overwrite when clear
  bool changed = false;  // set by every editing key
  int keyTimeField = 1;  // the field and position under the cursor when the key was read
  int keyTimePosition = 1;
  int deletePosition = 1;  // where Backspace or Del removes a character
  // The attribute typed characters are drawn in: the value areas' as the callers draw them,
  // or what a command given in the run drew last.
  std::uint8_t typingAttribute = attribute::ValueArea;
};

// What a run edits: the screen, the fields' widths and columns, and the working texts.
struct EditorView {
  Console& console;
  const FieldTable& fields;
  WorkingTexts& texts;
  bool readOnly = false;  // the record on screen is for looking only: no key changes or adds it
};

// Runs the editor in a mode from the first field's first column, in overwrite typing with the
// changed flag clear, until a key ends the run or gives a command; the state is left as the run
// ended.
EditorOutcome runEditor(FieldEditor& e, EditorMode mode, const EditorView& view);
// After a command that lets the run go on: the key loop goes on with the state as it stands.
EditorOutcome continueEditor(FieldEditor& e, const EditorView& view);

}  // namespace tablorix
