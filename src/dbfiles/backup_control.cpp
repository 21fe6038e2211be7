#include "dbfiles/backup_control.h"

#include <cerrno>

#include "dbfiles/file_ops.h"
#include "dbfiles/record_file.h"

namespace tablorix {

namespace {

struct ModeWord {
  const char* word;
  BackupMode mode;
};

constexpr ModeWord kModeWords[] = {
    {"none", BackupMode::None},         {"off", BackupMode::None},    {"numbered", BackupMode::Numbered},
    {"t", BackupMode::Numbered},        {"existing", BackupMode::Existing}, {"nil", BackupMode::Existing},
    {"simple", BackupMode::Simple},     {"never", BackupMode::Simple},
};

}  // namespace

// As GNU's tools take them: a word whole, or the start of words that all name one mode.
std::optional<BackupMode> backupModeNamed(std::string_view word) {
  std::optional<BackupMode> found;
  for (const ModeWord& m : kModeWords) {
    const std::string_view whole = m.word;
    if (word == whole) return m.mode;
    if (word.empty() || !whole.starts_with(word)) continue;
    if (found && *found != m.mode) return std::nullopt;  // the start of words for two modes
    found = m.mode;
  }
  return found;
}

std::string backupModeWords() {
  std::string words;
  for (const ModeWord& m : kModeWords) words += (words.empty() ? "" : ", ") + std::string(m.word);
  return words;
}

std::string fileBackup(const std::string& made, const BackupControl& control, FileRole role, FileCalls& calls) {
  // PATH.~N~: the file it keeps, and whether it is the first numbered backup of it.
  const size_t number = made.rfind(".~");
  if (number == std::string::npos || !made.ends_with("~")) return made;
  const std::string path = made.substr(0, number);
  const bool first = made.substr(number) == ".~1~";
  switch (control.mode) {
    case BackupMode::Numbered:
      return made;
    case BackupMode::Existing:
      if (!first) return made;
      break;
    case BackupMode::Simple:
      break;
    case BackupMode::None:
      if (calls.unlink(made.c_str()) != 0) fail(errno, sitesOf(role).write, made);
      syncDirectoryOf(calls, made, role);
      return {};
  }
  const std::string simple = path + control.suffix;
  renameFile(made, simple, role, calls);
  syncDirectoryOf(calls, simple, role);
  return simple;
}

}  // namespace tablorix
