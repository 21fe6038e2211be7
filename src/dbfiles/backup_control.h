#pragma once
// How the commands that keep a backup of a file they change keep it, as GNU cp, mv and ln take
// --backup=CONTROL: numbered (NAME.INX.~1~, ~2~, ...; the program's own way, and its default),
// simple (NAME.INX~, the one a later backup replaces), existing (numbered where numbered backups
// of the file are there already, else simple), or none.
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

enum class BackupMode { None, Numbered, Existing, Simple };

struct BackupControl {
  BackupMode mode = BackupMode::Numbered;
  std::string suffix = "~";  // of a simple backup
};

// The mode a CONTROL word names, in GNU's words: none or off, numbered or t, existing or nil,
// simple or never, or the start of one ("num"); nothing for any other, and for a start that
// words of two modes share ("n").
std::optional<BackupMode> backupModeNamed(std::string_view word);

// The words backupModeNamed takes, for a message: "none, off, numbered, t, ...".
std::string backupModeWords();

// Files the numbered backup PATH.~N~ that a change has just made of the file PATH as the
// control asks, and returns its name as it then stands: kept as made (numbered, and existing
// where numbered backups were there before it); renamed over PATH followed by the suffix
// (simple, and existing for the first backup), which replaces the simple backup an earlier run
// kept only once the new one is whole; or removed (none: an empty name). The directory's entry
// is synced. A failure leaves the backup as it was made. The change itself is done before: a
// run cut short here leaves one numbered backup more, never one less.
std::string fileBackup(const std::string& made, const BackupControl& control, FileRole role, FileCalls& calls);

}  // namespace tablorix
