#pragma once
// The full-screen multi-field line editor that edits the record on screen, fills in the find
// form and fills in new records.
#include <array>
#include <cstdint>

namespace tablorix {

struct Program;

enum class EditorMode { Edit, Find, Add };

// The code of the key that ended a run: 13 Enter, 27 Esc, or the scan code of PgDn (81),
// F2 (60), F4 (62), F5 (63), Alt-U (22), Alt-A (30), Alt-S (31).
using EditorOutcome = int;

inline constexpr int kFirstFieldRow = 3;
inline constexpr int kFirstValueColumn = 14;
inline constexpr int kKeyTableSize = 24;

struct FieldEditor {
  EditorMode mode = EditorMode::Edit;
  int cursorRow = kFirstFieldRow;
  int cursorColumn = kFirstValueColumn;
  bool insert = false;           // insert typing when set, overwrite when clear
  bool changed = false;          // set by every editing key; read by the callers
  int keyTimeField = 1;          // the field and position under the cursor when the key was read
  int keyTimePosition = 1;
  int deletePosition = 1;        // where Backspace or Del removes a character
  std::array<std::uint8_t, kKeyTableSize + 1> keyTable{};  // positions 1..24, read at each entry
  // Set when the run returns with the outcome of adding chosen at the menu it opened; the
  // record on screen is then not written back.
  bool returnedFromMenu = false;
};

EditorOutcome runEditor(Program& p, EditorMode mode);

// Cursor and editing actions, called by the key dispatch for extended keys.
void cursorHome(Program& p);
void cursorUp(Program& p);
void cursorLeft(Program& p);
void cursorRight(Program& p);
void cursorEnd(Program& p);
void cursorDown(Program& p);
void toggleInsert(Program& p);
void deleteAtCursor(Program& p);
void wordLeft(Program& p);
void wordRight(Program& p);
void blankToEnd(Program& p);
void cursorTopLeft(Program& p);

}  // namespace tablorix
