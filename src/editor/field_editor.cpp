#include "editor/field_editor.h"

#include <algorithm>
#include <optional>

#include "editor/editor_commands.h"
#include "editor/key_dispatch.h"
#include "editor/key_time.h"

namespace tablorix {

inline constexpr unsigned char kBackspace = 8, kEnter = 13, kEscape = 27;

// Visible only while a key is awaited; insert typing shows the tall shape.
static void showCursor(Program& p) {
  const FieldEditor& e = p.editor;
  const ColourScheme& s = p.console.scheme;
  setCursor(p.console, e.cursorRow, e.cursorColumn, true, e.insert ? 1 : s.cursorStartLine, s.cursorStopLine);
}

static void takeKeyTime(FieldEditor& e) {
  e.keyTimeField = e.cursorRow - (kFirstFieldRow - 1);
  e.keyTimePosition = e.cursorColumn - (kFirstValueColumn - 1);
}

// The whole working text from the first value column, never past the end of the row.
static void redrawText(Program& p) {
  const Text shown = substring(keyTimeText(p), 1, kScreenColumns - kFirstValueColumn + 1);
  putText(p.console, p.editor.cursorRow, kFirstValueColumn, p.console.screen.writeAttribute, shown);
}

static void finishEdit(Program& p) {
  redrawText(p);
  p.editor.changed = true;
  wrapStep(p);
}

// A delete position past the text, or past the window the field's last column bounds, names no
// character: the text stays as it is.
static void deleteCharacter(Program& p) {
  Text& t = keyTimeText(p);
  const int d = p.editor.deletePosition;
  const int e = keyTimeFieldDef(p).lastColumn;
  overlay(t, d, e - d + 1, substring(t, d + 1, e - d) + " ");
  finishEdit(p);
}

void deleteAtCursor(Program& p) {
  p.editor.deletePosition = p.editor.keyTimePosition;
  deleteCharacter(p);
}

void blankToEnd(Program& p) {
  const int blanks = keyTimeFieldDef(p).lastColumn - p.editor.cursorColumn + 1;
  overlay(keyTimeText(p), p.editor.keyTimePosition, kRestOfText, Text(static_cast<size_t>(std::max(0, blanks)), ' '));
  finishEdit(p);
}

// The cursor on a field row, within the field's value area and on a character of its text: a
// field wider than the add form's text takes nothing past the text's end.
static bool acceptsTyping(Program& p) {
  const FieldEditor& e = p.editor;
  return e.cursorRow >= kFirstFieldRow && e.cursorRow <= lastFieldRow(p) && e.cursorColumn >= kFirstValueColumn &&
         e.cursorColumn <= keyTimeFieldDef(p).lastColumn &&
         e.keyTimePosition <= static_cast<int>(keyTimeText(p).size());
}

static void typeCharacter(Program& p, unsigned char c) {
  FieldEditor& e = p.editor;
  Text& t = keyTimeText(p);
  const Text typed(1, static_cast<char>(c));
  const int position = e.keyTimePosition;
  if (e.insert) {
    const int window = keyTimeFieldDef(p).lastColumn - position;
    overlay(t, position, window, typed + substring(t, position, window));
    ++e.cursorColumn;
    finishEdit(p);
    return;
  }
  overlay(t, position, 1, typed);
  putText(p.console, e.cursorRow, e.cursorColumn, p.console.screen.writeAttribute, typed);
  ++e.cursorColumn;
  e.changed = true;
  wrapStep(p);
}

static std::optional<EditorOutcome> handleCharacter(Program& p, unsigned char c) {
  FieldEditor& e = p.editor;
  if (c == kEnter) {
    if (e.mode != EditorMode::Add) return kEnter;
    ++e.cursorRow;
    e.cursorColumn = kFirstValueColumn;
    e.insert = false;
    wrapStep(p);
    return std::nullopt;
  }
  if (c == kEscape) {
    if (e.mode == EditorMode::Add) return kEscape;
    return menuCommand(p);
  }
  e.changed = true;  // whether or not the character is then taken
  if (c == kBackspace) {
    if (e.cursorColumn > kFirstValueColumn) {
      e.deletePosition = e.keyTimePosition - 1;
      --e.cursorColumn;
    } else {
      e.deletePosition = 1;  // the character under the cursor goes
    }
    deleteCharacter(p);
    return std::nullopt;
  }
  if (acceptsTyping(p))
    typeCharacter(p, c);
  else
    shortTone(p.console);
  return std::nullopt;
}

EditorOutcome runEditor(Program& p, EditorMode mode) {
  FieldEditor& e = p.editor;
  e.mode = mode;
  e.cursorRow = kFirstFieldRow;
  e.cursorColumn = kFirstValueColumn;
  e.insert = false;
  setUpKeyTable(p);
  e.changed = false;
  e.returnedFromMenu = false;
  for (;;) {
    showCursor(p);
    const Key key = readKey(p.console);
    setCursor(p.console, {}, {}, false);
    takeKeyTime(e);
    const std::optional<EditorOutcome> outcome =
        key.extended() ? dispatchExtendedKey(p, key.scanCode) : handleCharacter(p, key.character);
    if (outcome) return *outcome;
  }
}

}  // namespace tablorix
