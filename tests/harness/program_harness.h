#pragma once
// Runs the whole program headless through the scripted console, with its files in a temporary
// directory, and gives back the screen, the files, the sounds and the exit status.
#include <filesystem>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "control/program.h"
#include "harness/fixtures.h"

namespace tablorix::testing {

// Row text of the screen, columns from..to (1-based, inclusive).
std::string rowText(const TextScreen& s, int row, int from = 1, int to = 80);
// The row with trailing blanks removed.
std::string trimmedRow(const TextScreen& s, int row);
// The whole screen as 25 trimmed lines.
std::vector<std::string> screenLines(const TextScreen& s);

struct RunResult {
  int exitStatus = -1;
  bool scriptEnded = false;  // the program asked for a key after the script ran out
  std::string fatalMessage;
  std::string fileMessage;
};

struct Harness {
  TempDir dir;
  ScriptedBackend backend;
  Program program;

  Harness();
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;

  // Runs the program as `tablorix ARGS...` in the temporary directory with the keys of the
  // script (see keysFromScript); the program state stays readable afterwards.
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& script);

  const TextScreen& screen() const { return program.console.screen; }
  std::string row(int r) const { return trimmedRow(screen(), r); }
  int beeps() const;
  // The screen as it stood when the program waited for its n-th key (0-based); the last one
  // is the wait at which the script ran out.
  const TextScreen& shownAtWait(size_t n) const { return backend.shownAtKeyWait.at(n); }
  const TextScreen& lastWait() const { return backend.shownAtKeyWait.back(); }
  const TextScreen& shownAtSound(size_t n) const { return backend.shownAtSound.at(n); }
  // Whether any screen shown (at a key wait, a sound or a present) had this text on the row.
  bool everShown(int row, const std::string& text) const;
  int shortTones() const;
};

}  // namespace tablorix::testing
