/*
 * Turns the scan code of an extended key into an action on the current run. The dispatcher first
 * refuses keys that the mode or a read-only record rules out, then finds the key's function in a
 * table and calls it. An empty result lets the key loop go on; an outcome ends the run or hands a
 * command to the caller.
 */
#include "editor/key_dispatch.h"

#include <array>

#include "console/keys.h"
#include "editor/editing.h"

namespace tablorix {

namespace {

// Holds references only, so it must not outlive the dispatch call that builds it.
struct KeyContext {
  FieldEditor& e;
  const EditorView& v;
};

using KeyAction = std::optional<EditorOutcome> (*)(KeyContext&);

std::optional<EditorOutcome> refuse(KeyContext& k) {
  shortTone(k.v.console);
  return std::nullopt;
}

// The action is a template argument so that each instance is a plain function, whose address fits
// the constexpr table.
template <void (*action)(FieldEditor&, const EditorView&)>
std::optional<EditorOutcome> andGoOn(KeyContext& k) {
  action(k.e, k.v);
  return std::nullopt;
}

template <EditorOutcome outcome>
std::optional<EditorOutcome> returning(KeyContext&) {
  return outcome;
}

// The beep sounds before the caller sees the outcome, so it comes ahead of whatever the caller
// then does.
template <EditorOutcome outcome>
std::optional<EditorOutcome> beepReturning(KeyContext& k) {
  beep(k.v.console);
  return outcome;
}

struct KeyBinding {
  std::uint8_t scanCode;
  KeyAction action;
};

// Every extended key the editor knows; any other is refused with the short tone.
constexpr std::array<KeyBinding, 34> kKeyTable = {{
    {scan::Home, andGoOn<cursorHome>},
    {scan::Up, andGoOn<cursorUp>},
    {scan::PgUp, returning<EditorOutcome::Previous>},
    {scan::Left, andGoOn<cursorLeft>},
    {scan::Right, andGoOn<cursorRight>},
    {scan::End, andGoOn<cursorEnd>},
    {scan::Down, andGoOn<cursorDown>},
    {scan::PgDn, returning<EditorOutcome::PgDn>},
    {scan::Ins, andGoOn<toggleInsert>},
    {scan::Del, andGoOn<deleteAtCursor>},
    {scan::CtrlLeft, andGoOn<wordLeft>},
    {scan::CtrlRight, andGoOn<wordRight>},
    {scan::CtrlEnd, andGoOn<blankToEnd>},
    {scan::CtrlPgDn, returning<EditorOutcome::Last>},
    {scan::CtrlHome, andGoOn<cursorTopLeft>},
    {scan::CtrlPgUp, returning<EditorOutcome::First>},
    {scan::AltD, returning<EditorOutcome::Delete>},
    {scan::AltF, returning<EditorOutcome::Find>},
    {scan::AltN, returning<EditorOutcome::FindNext>},
    {scan::AltU, returning<EditorOutcome::AltU>},
    {scan::AltH, returning<EditorOutcome::Help>},
    {scan::AltA, beepReturning<EditorOutcome::AltA>},
    {scan::AltS, beepReturning<EditorOutcome::AltS>},
    {scan::AltQ, returning<EditorOutcome::Menu>},
    // The function keys carry the key bar's labels.
    {scan::F1, returning<EditorOutcome::Help>},
    {scan::F2, beepReturning<EditorOutcome::F2>},
    {scan::F3, returning<EditorOutcome::Previous>},
    {scan::F4, returning<EditorOutcome::F4>},
    {scan::F5, returning<EditorOutcome::F5>},
    {scan::F6, returning<EditorOutcome::Delete>},
    {scan::F7, refuse},
    {scan::F8, returning<EditorOutcome::Find>},
    {scan::F9, returning<EditorOutcome::FindNext>},
    {scan::F10, returning<EditorOutcome::Menu>},
}};

// The first matching row wins, so a code listed twice would keep its earlier action. The result is
// never null and can be called unchecked.
KeyAction actionOf(std::uint8_t scanCode) {
  for (const KeyBinding& b : kKeyTable)
    if (b.scanCode == scanCode) return b.action;
  return refuse;
}

// Holds only while the codes from F1 to F10 are contiguous.
bool isFunctionKey(std::uint8_t scanCode) { return scanCode >= scan::F1 && scanCode <= scan::F10; }

// The keys that change the record on screen or start adding; typing aside.
bool changesRecords(std::uint8_t scanCode) {
  return scanCode == scan::Del || scanCode == scan::CtrlEnd || scanCode == scan::F2 || scanCode == scan::AltA;
}

}  // namespace

std::optional<EditorOutcome> dispatchExtendedKey(FieldEditor& e, const EditorView& v, std::uint8_t scanCode) {
  KeyContext k{e, v};
  // The add form takes no function key; F10 aside, Alt-Q opens the menu there.
  if (e.mode == EditorMode::Add && isFunctionKey(scanCode)) return refuse(k);
  // Limited to Edit: on the find form the texts are criteria, so Del and Ctrl-End still work there
  // when readOnly is set, while in Edit they give the short tone.
  if (v.readOnly && e.mode == EditorMode::Edit && changesRecords(scanCode)) return refuse(k);
  return actionOf(scanCode)(k);
}

}  // namespace tablorix
