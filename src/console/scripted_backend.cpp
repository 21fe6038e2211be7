/*
 * Plays a list of keys to the program in place of a terminal. keysFromScript turns readable names
 * into keys for the queue, and waitForKey takes them from the front, counting each wait as a
 * present. An empty queue ends the wait with an exception, so a program loop cannot hang waiting
 * for input.
 */
#include "console/scripted_backend.h"

#include <map>

namespace tablorix {

ScriptedBackend::ScriptedBackend() {
  // 22 Dec 2026, 09:05:07: a fixed moment for the title row.
  clock.tm_year = 126;
  // tm counts months from 0 and years from 1900.
  clock.tm_mon = 11;
  clock.tm_mday = 22;
  clock.tm_hour = 9;
  clock.tm_min = 5;
  clock.tm_sec = 7;
}

Key ScriptedBackend::waitForKey(const TextScreen& screen) {
  ++presents;
  // Kept before the queue is checked, so the wait that ends the script also leaves its screen.
  if (keepScreens) shownAtKeyWait.push_back(screen);
  if (keys.empty()) {
    if (closeSignal != 0) throw InputClosed{closeSignal};
    throw ScriptEnded{};
  }
  Key k = keys.front();
  keys.pop_front();
  return k;
}

namespace {

// Built at the first call and then shared. Names match exactly, case included: "enter" is typed as
// five characters.
const std::map<std::string, Key>& namedKeys() {
  static const std::map<std::string, Key> table = [] {
    std::map<std::string, Key> t{
        {"Enter", charKey(ascii::Enter)},          {"Esc", charKey(ascii::Escape)},
        {"Backspace", charKey(ascii::Backspace)},       {"Tab", charKey(9)},
        {"Home", extendedKey(scan::Home)}, {"Up", extendedKey(scan::Up)},
        {"PgUp", extendedKey(scan::PgUp)}, {"Left", extendedKey(scan::Left)},
        {"Right", extendedKey(scan::Right)}, {"End", extendedKey(scan::End)},
        {"Down", extendedKey(scan::Down)}, {"PgDn", extendedKey(scan::PgDn)},
        {"Ins", extendedKey(scan::Ins)},   {"Del", extendedKey(scan::Del)},
        {"Ctrl-Left", extendedKey(scan::CtrlLeft)}, {"Ctrl-Right", extendedKey(scan::CtrlRight)},
        {"Ctrl-End", extendedKey(scan::CtrlEnd)},   {"Ctrl-PgDn", extendedKey(scan::CtrlPgDn)},
        {"Ctrl-Home", extendedKey(scan::CtrlHome)}, {"Ctrl-PgUp", extendedKey(scan::CtrlPgUp)},
        {"Unknown", extendedKey(scan::Unknown)},
    };
    // F10 has n = 9, giving 59 + 9 = 68 alone and 104 + 9 = 113 with Alt.
    for (int i = 1; i <= 10; ++i) {
      const auto n = static_cast<std::uint8_t>(i - 1);
      const std::string number = std::to_string(i);
      t["F" + number] = extendedKey(static_cast<std::uint8_t>(scan::F1 + n));
      t["Shift-F" + number] = extendedKey(static_cast<std::uint8_t>(scan::ShiftF1 + n));
      t["Ctrl-F" + number] = extendedKey(static_cast<std::uint8_t>(scan::CtrlF1 + n));
      t["Alt-F" + number] = extendedKey(static_cast<std::uint8_t>(scan::AltF1 + n));
    }
    // Scan codes run on along a keyboard row, so a letter's index is added to its row's first
    // code: Alt-D is index 2 in the second row, 30 + 2 = 32.
    const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const std::uint8_t firsts[] = {scan::AltQ, scan::AltA, scan::AltZ};
    for (int r = 0; r < 3; ++r)
      for (size_t i = 0; i < rows[r].size(); ++i)
        t["Alt-" + std::string(1, rows[r][i])] = extendedKey(static_cast<std::uint8_t>(firsts[r] + i));
    return t;
  }();
  return table;
}

}  // namespace

std::vector<Key> keysFromScript(const std::vector<std::string>& script) {
  std::vector<Key> keys;
  for (const auto& item : script) {
    std::string literal = item;
    // The prefix skips the table: "Text:F5" gives the two characters F and 5, "F5" one extended
    // key.
    if (item.rfind("Text:", 0) == 0) {
      literal = item.substr(5);
    } else if (auto it = namedKeys().find(item); it != namedKeys().end()) {
      keys.push_back(it->second);
      continue;
    }
    for (unsigned char ch : literal) keys.push_back(charKey(ch));
  }
  return keys;
}

}  // namespace tablorix
