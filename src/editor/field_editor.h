#pragma once
// The full-screen multi-field line editor that edits the record on screen, fills in the find
// form and fills in new records.
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "console/screen_layout.h"
#include "dbfiles/field_table.h"

namespace tablorix {

enum class EditorMode { Edit, Find, Add };

// How a run ended: the key that ended it, or, on an add form, choice A taken at the menu the
// form opened (adding then goes on with a new form).
enum class EditorOutcome { Enter, Escape, PgDn, F2, F4, F5, AltU, AltA, AltS, AddingChosen };

// The state of one run.
struct FieldEditor {
  EditorMode mode = EditorMode::Edit;
  int cursorRow = kFirstFieldRow;
  int cursorColumn = kFirstValueColumn;
  bool insert = false;   // insert typing when set, overwrite when clear
  bool changed = false;  // set by every editing key; read by the callers
  int keyTimeField = 1;  // the field and position under the cursor when the key was read
  int keyTimePosition = 1;
  int deletePosition = 1;  // where Backspace or Del removes a character
  // The attribute typed characters are drawn in: the value areas' as the callers draw them,
  // until a command draws something else last.
  std::uint8_t typingAttribute = attribute::ValueArea;
};

// What a run edits: the screen, the fields' widths and columns, and the working texts.
struct EditorView {
  Console& console;
  const FieldTable& fields;
  WorkingTexts& texts;
  bool readOnly = false;  // the record on screen is for looking only: no key changes or adds it
};

// The commands the editor's keys give. They are run by the program around the editor.
enum class EditorCommand { Help, Previous, First, Last, Delete, Find, FindNext, Menu };

struct EditorCommands {
  virtual ~EditorCommands() = default;
  // Runs a command given in a run, whose state the command may change; an outcome when the run
  // is to return it. A command that leaves the run does not come back.
  virtual std::optional<EditorOutcome> run(EditorCommand command, FieldEditor& state) = 0;
};

// Runs the editor in a mode from the first field's first column, in overwrite typing with the
// changed flag clear, until a key ends the run; the state is left as the run ended.
EditorOutcome runEditor(FieldEditor& e, EditorMode mode, const EditorView& view, EditorCommands& commands);

}  // namespace tablorix
