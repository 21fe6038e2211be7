#include "dbfiles/backup_control.h"

#include <gtest/gtest.h>

namespace tablorix {
namespace {

// GNU's words for the controls, whole or as the start of words that name one mode.
TEST(BackupControl, TheControlsAreGnusWords) {
  const struct {
    const char* word;
    std::optional<BackupMode> mode;
  } cases[] = {
      {"none", BackupMode::None},         {"off", BackupMode::None},          {"numbered", BackupMode::Numbered},
      {"t", BackupMode::Numbered},        {"existing", BackupMode::Existing}, {"nil", BackupMode::Existing},
      {"simple", BackupMode::Simple},     {"never", BackupMode::Simple},      {"num", BackupMode::Numbered},
      {"ex", BackupMode::Existing},       {"si", BackupMode::Simple},         {"of", BackupMode::None},
      {"no", BackupMode::None},  // none alone begins so
      {"n", std::nullopt},  // none, numbered, nil and never
      {"ne", BackupMode::Simple},         {"", std::nullopt},                 {"Simple", std::nullopt},
      {"numbered2", std::nullopt},        {"bogus", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(backupModeNamed(c.word), c.mode) << "'" << c.word << "'";
  EXPECT_EQ(backupModeWords(), "none, off, numbered, t, existing, nil, simple, never");
}

}  // namespace
}  // namespace tablorix
