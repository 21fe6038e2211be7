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
  // When set, the screen as it stood at every wait for a key is kept in shownAtKeyWait.
  bool keepScreens = false;
  std::vector<TextScreen> shownAtKeyWait;
  std::vector<TextScreen> shownAtSound;    // likewise at every sound
  std::vector<TextScreen> shownAtPresent;  // and at every present

  ScriptedBackend();
  void start() override { started = true; }
  void finish(ScreenLeft) override { started = false; }
  void present(const TextScreen& screen) override {
    ++presents;
    if (keepScreens) shownAtPresent.push_back(screen);
  }
  Key waitForKey(const TextScreen& screen) override;
  void beep(const TextScreen& screen) override { sound(Sound::Beep, screen); }
  void shortTone(const TextScreen& screen) override { sound(Sound::ShortTone, screen); }
  std::tm localTime() override { return clock; }
  bool monochrome() override { return mono; }

 private:
  void sound(Sound s, const TextScreen& screen) {
    sounds.push_back(s);
    if (keepScreens) shownAtSound.push_back(screen);
  }
};

// Keys written as the program's keys: "F5", "Ctrl-PgUp", "Alt-D", "Enter", "Esc", "Backspace",
// "Tab", "Up", "Del", "Ins", ...; any other string is literal text, one key per character
// ("Text:" forces literal text, for texts that look like key names).
std::vector<Key> keysFromScript(const std::vector<std::string>& script);

}  // namespace tablorix
