#include "editor/key_dispatch.h"

#include <array>

#include "console/keys.h"
#include "control/program.h"
#include "editor/editor_commands.h"
#include "records/navigation.h"

namespace tablorix {

// The KeyTable's scan codes in table order, closed by the sentinel; read afresh at every entry.
inline constexpr int kKeyTableEnd = 999;
inline constexpr std::array<int, kKeyTableSize + 1> kKeyTableCodes = {
    71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116, 117, 118, 119, 132,
    32, 33, 49, 22, 35, 30, 31, 16, kKeyTableEnd,
};

void setUpKeyTable(Program& p) {
  auto& table = p.editor.keyTable;
  table.fill(0);
  for (size_t n = 0; n < kKeyTableSize && kKeyTableCodes[n] != kKeyTableEnd; ++n)
    table[n + 1] = static_cast<std::uint8_t>(kKeyTableCodes[n]);
}

using KeyAction = std::optional<EditorOutcome> (*)(Program&);

static std::optional<EditorOutcome> refuse(Program& p) {
  shortTone(p.console);
  return std::nullopt;
}

template <void (*action)(Program&)>
static std::optional<EditorOutcome> andGoOn(Program& p) {
  action(p);
  return std::nullopt;
}

template <EditorOutcome outcome>
static std::optional<EditorOutcome> returning(Program&) {
  return outcome;
}

template <EditorOutcome outcome>
static std::optional<EditorOutcome> beepReturning(Program& p) {
  beep(p.console);
  return outcome;
}

static std::optional<EditorOutcome> menu(Program& p) { return menuCommand(p); }

// The action of each KeyTable position, in the order of the codes above.
inline constexpr std::array<KeyAction, kKeyTableSize> kKeyTableActions = {
    andGoOn<cursorHome>,       // Home
    andGoOn<cursorUp>,         // Up
    andGoOn<previousRecord>,  // PgUp
    andGoOn<cursorLeft>,       // Left
    andGoOn<cursorRight>,      // Right
    andGoOn<cursorEnd>,        // End
    andGoOn<cursorDown>,       // Down
    returning<81>,             // PgDn
    andGoOn<toggleInsert>,     // Ins
    andGoOn<deleteAtCursor>,   // Del
    andGoOn<wordLeft>,         // Ctrl-Left
    andGoOn<wordRight>,        // Ctrl-Right
    andGoOn<blankToEnd>,       // Ctrl-End
    andGoOn<lastCommand>,      // Ctrl-PgDn
    andGoOn<cursorTopLeft>,    // Ctrl-Home
    andGoOn<firstCommand>,     // Ctrl-PgUp
    andGoOn<deleteCommand>,    // Alt-D
    findCommand,               // Alt-F
    findNextCommand,           // Alt-N
    returning<22>,             // Alt-U
    andGoOn<helpCommand>,      // Alt-H
    beepReturning<30>,         // Alt-A
    beepReturning<31>,         // Alt-S
    menu,                      // Alt-Q
};

// F1 to F10, selected by scan code - 58.
inline constexpr std::array<KeyAction, 10> kFunctionKeyTable = {
    andGoOn<helpCommand>,      // F1 Help
    beepReturning<60>,         // F2 Add
    andGoOn<previousRecord>,  // F3 Prev
    returning<62>,             // F4 Next
    returning<63>,             // F5 Undo
    andGoOn<deleteCommand>,    // F6 Delete
    refuse,                    // F7 (no label)
    findCommand,               // F8 Find
    findNextCommand,           // F9 Again
    menu,                      // F10 Quit
};

static int keyTablePosition(const Program& p, std::uint8_t scanCode) {
  for (int n = 1; n <= kKeyTableSize; ++n)
    if (p.editor.keyTable[static_cast<size_t>(n)] == scanCode) return n;
  return 0;
}

std::optional<EditorOutcome> dispatchExtendedKey(Program& p, std::uint8_t scanCode) {
  const bool functionKey = scanCode >= scan::F1 && scanCode <= scan::F10;
  if (functionKey && p.editor.mode == EditorMode::Add) return refuse(p);
  if (functionKey) return kFunctionKeyTable[static_cast<size_t>(scanCode - 58 - 1)](p);
  const int n = keyTablePosition(p, scanCode);
  if (n == 0) return refuse(p);
  return kKeyTableActions[static_cast<size_t>(n - 1)](p);
}

}  // namespace tablorix
