#include "console/terminal_modes.h"

#include <cerrno>

namespace tablorix {

namespace {
int setModes(int fd, const termios& modes) {
  int result;
  do result = tcsetattr(fd, TCSADRAIN, &modes);
  while (result != 0 && errno == EINTR);
  return result;
}
}  // namespace

bool TerminalModes::takeRaw(int descriptor) {
  // Taken again while raw (the program was stopped and continued without giving the terminal
  // back, and the shell may have changed the modes meanwhile): the modes found first stay.
  if (!isRaw) {
    termios now{};
    if (tcgetattr(descriptor, &now) != 0) return false;
    fd = descriptor;
    foundModes = now;
  }
  termios raw = foundModes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  isRaw = setModes(fd, raw) == 0;
  return isRaw;
}

void TerminalModes::giveBack() {
  if (!isRaw) return;
  setModes(fd, foundModes);
  isRaw = false;
}

}  // namespace tablorix
