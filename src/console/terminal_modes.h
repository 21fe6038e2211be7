#pragma once
// The terminal's modes: raw while the program has the terminal (every byte a key, nothing
// echoed, no signals from keys, output as written), the ones it found whenever it gives the
// terminal back.
#include <termios.h>

namespace tablorix {

struct TerminalModes {
  // Saves the modes as they are (unless they are raw already) and makes them raw; false when
  // the descriptor is no terminal.
  bool takeRaw(int descriptor);
  // The saved modes back, once what was written has gone out.
  void giveBack();
  bool raw() const { return isRaw; }
  // The modes found, which giveBack puts back.
  const termios& found() const { return foundModes; }

 private:
  int fd = -1;
  termios foundModes{};
  bool isRaw = false;
};

}  // namespace tablorix
