/*
 * Drives a whole program run from arguments and scripted keys, then reads back what it left. The
 * constructor ties the program to the scripted backend; a test then writes its files, calls run
 * and checks files, sounds and kept screens. The run happens with the temporary directory as the
 * process's working directory, which is put back afterwards.
 */
#include "harness/program_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control/browse_cycle.h"
#include "dbfiles/index_room.h"

namespace tablorix::testing {

std::string rowText(const TextScreen& s, int row, int from, int to) {
  std::string r;
  for (int c = from; c <= to; ++c) r += static_cast<char>(cellAt(s, row, c).character);
  return r;
}

std::string trimmedRow(const TextScreen& s, int row) {
  std::string r = rowText(s, row);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

std::vector<std::string> screenLines(const TextScreen& s) {
  std::vector<std::string> lines;
  for (int r = 1; r <= kScreenRows; ++r) lines.push_back(trimmedRow(s, r));
  return lines;
}

Harness::Harness() {
  program.console.backend = &backend;
  program.fileCalls = &systemFileCalls();
  backend.keepScreens = true;
}

void Harness::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir.path / name, std::ios::binary);
  out << bytes;
}

// A missing file reads as an empty string, just like an empty one; fileExists tells them apart.
std::string Harness::readFile(const std::string& name) const {
  std::ifstream in(dir.path / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Harness::fileExists(const std::string& name) const { return std::filesystem::exists(dir.path / name); }

RunResult Harness::run(const std::vector<std::string>& args, const std::vector<std::string>& script) {
  program.commandTail.clear();
  // Each argument gets a leading blank, so {"sales"} becomes " sales".
  for (const auto& a : args) program.commandTail += " " + a;
  // Keys are added behind any still queued, so a second run on one harness first uses up the first
  // run's leftovers.
  for (const Key& k : keysFromScript(script)) backend.keys.push_back(k);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  RunResult result;
  try {
    // When the script runs out, this assignment never happens and exitStatus stays -1.
    result.exitStatus = runProgram(program);
  } catch (const ScriptEnded&) {
    // The files closed as leaving the database closes them, the room kept for its index
    // rewrite removed.
    result.scriptEnded = true;
    releaseIndexRoom(program.db.indexRoom);
    closeRecordFile(program.db.indexFile);
    closeRecordFile(program.db.dataFile);
  }
  std::filesystem::current_path(previous);
  result.fatalMessage = program.fatalMessage;
  result.fileMessage = program.fileMessage;
  return result;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool Harness::everShown(int row, const std::string& text) const {
  for (const auto* screens : {&backend.shownAtKeyWait, &backend.shownAtSound, &backend.shownAtPresent})
    for (const TextScreen& s : *screens)
      if (rowText(s, row).find(text) != std::string::npos) return true;
  return false;
}

int Harness::beeps() const {
  return static_cast<int>(std::count(backend.sounds.begin(), backend.sounds.end(), Sound::Beep));
}
int Harness::shortTones() const {
  return static_cast<int>(std::count(backend.sounds.begin(), backend.sounds.end(), Sound::ShortTone));
}

}  // namespace tablorix::testing
