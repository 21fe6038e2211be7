#include "editor/key_dispatch.h"

#include <algorithm>
#include <span>
#include <string>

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

template <auto outcome>
std::optional<EditorOutcome> returning(KeyContext&) {
  return EditorOutcome{outcome};
}

template <auto outcome>
std::optional<EditorOutcome> beepReturning(KeyContext& k) {
  beep(k.v.console);
  return EditorOutcome{outcome};
}

// Enter accepts, except on an add form, where it moves to the next field.
std::optional<EditorOutcome> acceptOrNextField(KeyContext& k) {
  if (k.e.mode != EditorMode::Add) return EditorOutcome{RunEnding::Accept};
  nextFieldStart(k.e, k.v);
  return std::nullopt;
}

// Esc opens the menu, except on an add form, where it stops adding.
std::optional<EditorOutcome> stopOrMenu(KeyContext& k) {
  if (k.e.mode == EditorMode::Add) return EditorOutcome{RunEnding::Stop};
  return EditorOutcome{EditorCommand::Menu};
}

constexpr std::uint8_t kAltF3 = scan::AltF1 + 2, kAltF4 = scan::AltF1 + 3;

constexpr Key character(std::uint8_t c) { return Key{c, 0}; }
constexpr Key extended(std::uint8_t scanCode) { return Key{0, scanCode}; }

struct KeyBinding {
  Key key;
  KeyAction action;
  bool changesRecords = false;  // refused to a record for looking only
  // The key as the help screen names it, and what it does where it begins an entry there; the
  // named keys right after it without a text of their own share its entry.
  const char* helpName = nullptr;
  const char* helpText = nullptr;
};

// Every key the editor acts on but the typed characters, in the order the help screen names
// them; any other extended key is refused with the short tone. Alt-F3 and Alt-F4 are named by
// the help screen and refused, as they always were; Alt-S beeps for the search it names, still
// to come, and is taken meanwhile as PgDn.
constexpr KeyBinding kKeyTable[] = {
    {character(ascii::Escape), stopOrMenu, false, "ESCape", "quit, return to system"},
    {character(ascii::Enter), acceptOrNextField, false, "Enter", "accept changes"},
    {extended(scan::Home), andGoOn<cursorHome>, false, "HOME", "position to column 1"},
    {extended(scan::CtrlHome), andGoOn<cursorTopLeft>, false, "^HOME", "position to line 1, col 1"},
    {extended(scan::End), andGoOn<cursorEnd>, false, "END", "position to last char"},
    {extended(scan::CtrlEnd), andGoOn<blankToEnd>, true, "^END", "delete from cursor"},
    {extended(scan::CtrlRight), andGoOn<wordRight>, false, "^right", "next word"},
    {extended(scan::CtrlLeft), andGoOn<wordLeft>, false, "^left", "previous word"},
    {extended(scan::F1), returning<EditorCommand::Help>, false, "F1", "Help, display keys"},
    {extended(scan::AltH), returning<EditorCommand::Help>, false, "alt-H"},
    {extended(scan::F2), beepReturning<RunEnding::Add>, true, "F2", "add a new record"},
    {extended(scan::AltA), beepReturning<RunEnding::Add>, true, "alt-A"},
    {extended(scan::F3), returning<EditorCommand::Previous>, false, "F3", "previous record"},
    {extended(scan::PgUp), returning<EditorCommand::Previous>, false, "PgUp"},
    {extended(scan::F4), returning<RunEnding::Next>, false, "F4", "next record"},
    {extended(scan::PgDn), returning<RunEnding::Next>, false, "PgDn"},
    {extended(scan::F5), returning<RunEnding::Undo>, false, "F5", "Undo edit changes"},
    {extended(scan::AltU), returning<RunEnding::StartAfresh>, false, "alt-U"},
    {extended(scan::F6), returning<EditorCommand::Delete>, true, "F6", "Delete current record"},
    {extended(scan::AltD), returning<EditorCommand::Delete>, true, "alt-D"},
    {extended(scan::F7), refuse, false, "F7", "Search (future)"},
    {extended(scan::AltS), beepReturning<RunEnding::Next>, false, "alt-S"},
    {extended(scan::F8), returning<EditorCommand::Find>, false, "F8", "Find a record"},
    {extended(scan::AltF), returning<EditorCommand::Find>, false, "alt-F"},
    {extended(scan::F9), returning<EditorCommand::FindNext>, false, "F9", "find Next record"},
    {extended(scan::AltN), returning<EditorCommand::FindNext>, false, "alt-N"},
    {extended(scan::F10), returning<EditorCommand::Menu>, false, "F10", "Quit, return to system"},
    {extended(scan::AltQ), returning<EditorCommand::Menu>, false, "alt-Q"},
    {extended(kAltF3), refuse, false, "a-F3", "top, first record"},
    {extended(scan::CtrlPgUp), returning<EditorCommand::First>, false, "^PgUp"},
    {extended(kAltF4), refuse, false, "a-F4", "bottom, last record"},
    {extended(scan::CtrlPgDn), returning<EditorCommand::Last>, false, "^PgDn"},
    {extended(scan::Up), andGoOn<cursorUp>},
    {extended(scan::Left), andGoOn<cursorLeft>},
    {extended(scan::Right), andGoOn<cursorRight>},
    {extended(scan::Down), andGoOn<cursorDown>},
    {extended(scan::Ins), andGoOn<toggleInsert>},
    {extended(scan::Del), andGoOn<deleteAtCursor>, true},
};

// No key twice, and every help entry's text with the key that begins it.
constexpr bool soundTable() {
  const std::span<const KeyBinding> table = kKeyTable;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].helpText != nullptr && table[i].helpName == nullptr) return false;
    for (size_t j = i + 1; j < table.size(); ++j)
      if (table[i].key == table[j].key) return false;
  }
  return true;
}
static_assert(soundTable(), "a key in the key table twice, or a help text without its key's name");

const KeyBinding* bindingOf(const Key& key) {
  const auto found = std::find_if(std::begin(kKeyTable), std::end(kKeyTable),
                                  [&](const KeyBinding& b) { return b.key == key; });
  return found == std::end(kKeyTable) ? nullptr : found;
}

bool isFunctionKey(const Key& key) { return key.extended() && key.scanCode >= scan::F1 && key.scanCode <= scan::F10; }

// One entry of the help screen: its keys' names, then what they do.
struct HelpEntry {
  std::vector<std::string> names;
  std::string text;
};

std::vector<HelpEntry> helpEntries() {
  std::vector<HelpEntry> entries;
  for (const KeyBinding& b : kKeyTable) {
    if (b.helpText != nullptr) {
      entries.push_back({{b.helpName}, b.helpText});
    } else if (b.helpName != nullptr && !entries.empty()) {
      entries.back().names.push_back(b.helpName);
    }
  }
  return entries;
}

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "HOME   = position to column 1", "F1   alt-H  = Help, display keys".
std::string entryText(const HelpEntry& entry) {
  if (entry.names.size() == 1) return padded(entry.names[0], 7) + "= " + entry.text;
  return padded(entry.names[0], 5) + padded(entry.names[1], 7) + "= " + entry.text;
}

constexpr size_t kHelpColumnWidth = 38;

}  // namespace

bool takenByKeyTable(const Key& key) { return key.extended() || bindingOf(key) != nullptr; }

bool changesRecords(const Key& key) {
  const KeyBinding* b = bindingOf(key);
  return b != nullptr && b->changesRecords;
}

std::optional<EditorOutcome> dispatchKey(FieldEditor& e, const EditorView& v, const Key& key) {
  KeyContext k{e, v};
  // The add form takes no function key; F10 aside, Alt-Q opens the menu there.
  if (e.mode == EditorMode::Add && isFunctionKey(key)) return refuse(k);
  if (v.readOnly && e.mode == EditorMode::Edit && changesRecords(key)) return refuse(k);
  const KeyBinding* b = bindingOf(key);
  return b == nullptr ? refuse(k) : b->action(k);
}

std::vector<Text> keyHelpLines() {
  std::vector<Text> lines;
  const std::vector<HelpEntry> entries = helpEntries();
  for (size_t i = 0; i < entries.size(); i += 2) {
    // The commands' keys, two names to an entry, after a blank line.
    if (i > 0 && entries[i].names.size() != entries[i - 1].names.size()) lines.emplace_back();
    std::string line = entryText(entries[i]);
    if (i + 1 < entries.size()) line = padded(line, kHelpColumnWidth) + entryText(entries[i + 1]);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tablorix
