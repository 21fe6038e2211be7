#include "dbfiles/backup_control.h"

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

}  // namespace tablorix
