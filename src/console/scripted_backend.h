#pragma once
// The console backend for tests: keys come from a list, sounds are recorded, the clock is fixed.
#include <deque>
#include <string>
#include <vector>

#include "console/backend.h"

namespace tablorix {

enum class Sound { Beep, ShortTone };

// Thrown when the program asks for a key and the script has none left.
struct ScriptEnded {};

struct ScriptedBackend : ConsoleBackend {
  std::deque<Key> keys;
  std::vector<Sound> sounds;
  std::tm clock{};  // what localTime returns
  bool mono = false;
  bool started = false;
  int presents = 0;
  // When set, waitForKey throws InputClosed{closeSignal} once the keys run out.
  int closeSignal = 0;

  ScriptedBackend();
  void start() override { started = true; }
  void finish() override { started = false; }
  void present(const TextScreen&) override { ++presents; }
  Key waitForKey(const TextScreen& screen) override;
  void beep(const TextScreen&) override { sounds.push_back(Sound::Beep); }
  void shortTone(const TextScreen&) override { sounds.push_back(Sound::ShortTone); }
  std::tm localTime() override { return clock; }
  bool monochrome() override { return mono; }
};

// Keys written as the program's keys: "F5", "Ctrl-PgUp", "Alt-D", "Enter", "Esc", "Backspace",
// "Tab", "Up", "Del", "Ins", ...; any other string is literal text, one key per character
// ("Text:" forces literal text, for texts that look like key names).
std::vector<Key> keysFromScript(const std::vector<std::string>& script);

}  // namespace tablorix
