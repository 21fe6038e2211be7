#pragma once
// The seam between the console operations and a real or scripted display and keyboard.
#include <ctime>
#include <string>

#include "console/keys.h"
#include "console/text_screen.h"

namespace tablorix {

// Thrown by waitForKey when no more keys can come: the terminal hung up, or a signal asked
// the program to end (signal holds its number).
struct InputClosed {
  int signal = 0;
};

// Thrown by waitForKey when the user leaves at a screen that cannot be shown (the window is
// too small): the program ends as the menu's E ends it.
struct LeaveRequested {};

// How the screen is left where the terminal has no alternate screen to go back from: cleared,
// as the normal end leaves it, or as it stands, as the error report leaves it. A terminal with
// one shows its own screen again either way.
enum class ScreenLeft { Cleared, AsItStands };

struct ConsoleBackend {
  virtual ~ConsoleBackend() = default;
  // Takes over the display and keyboard (prepareScreen) and gives them back (restoreScreen,
  // the error report, and every other way out of the program).
  virtual void start() = 0;
  virtual void finish(ScreenLeft screen) = 0;
  // Shows the cells and the cursor now; used before work that can take a while.
  virtual void present(const TextScreen& screen) = 0;
  // Shows the screen, then waits for the next keystroke.
  virtual Key waitForKey(const TextScreen& screen) = 0;
  // Sounds; the screen is shown first, so that what a sound marks is visible when it sounds.
  virtual void beep(const TextScreen& screen) = 0;
  virtual void shortTone(const TextScreen& screen) = 0;
  virtual std::tm localTime() = 0;
  // A display without colours counts as the monochrome display.
  virtual bool monochrome() = 0;
};

}  // namespace tablorix
