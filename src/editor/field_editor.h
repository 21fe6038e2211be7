#pragma once
// The full-screen multi-field line editor that edits the record on screen, fills in the find
// form and fills in new records.
#include <cstdint>
#include <variant>

#include "console/console.h"
#include "console/screen_layout.h"
#include "dbfiles/field_table.h"

namespace tablorix {

enum class EditorMode { Edit, Find, Add };

// What the key that ended a run asks of the run's caller.
enum class RunEnding {
  Accept,       // Enter: the changes taken, on to the next record (on the find form: search)
  Next,         // PgDn, F4, and Alt-S meanwhile (search, to come): the next record; a new record added
  Undo,         // F5: the record as it was (on the find form: as Accept)
  StartAfresh,  // Alt-U: the record as it was; an add or find form begun again, blank
  Add,          // F2, Alt-A: adding records
  Stop,         // Esc on an add form: adding ends
};

// The commands a key gives, which the program around the editor carries out before the run
// goes on or ends.
enum class EditorCommand { Help, Previous, First, Last, Delete, Find, FindNext, Menu };

using EditorOutcome = std::variant<RunEnding, EditorCommand>;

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
