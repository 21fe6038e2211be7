#pragma once
// The options more than one taker takes, each defined once: the editor's, those of every data
// command, and those a few commands share. A command that takes one names it in its table.
#include <optional>

#include "control/command_line.h"
#include "dbfiles/backup_control.h"

namespace tablorix {

extern const CommandOption kCodePageOption;   // --codepage=N: the editor and every command
extern const CommandOption kVerboseOption;    // -v, --verbose: every command
extern const CommandOption kReadOnlyOption;   // -R, --read-only: the editor
extern const CommandOption kDelimiterOption;  // --delimiter=C
extern const CommandOption kTruncateOption;   // --truncate
extern const CommandOption kTranslitOption;   // --translit
extern const CommandOption kWhereOption;      // --where=EXPR, repeatable: the records a command takes
extern const CommandOption kNoHeaderOption;   // --no-header: no header row read or written
extern const CommandOption kEncodingOption;   // --encoding=NAME: of a file read, as iconv names it
extern const CommandOption kDecimalCommaOption;  // --decimal-comma: numbers read as 1.234,56
extern const CommandOption kOutputOption;     // -o FILE, --output=FILE: the commands that write results
extern const CommandOption kWaitOption;       // --wait[=SECONDS]: every command
extern const CommandOption kBackupOption;     // --backup[=CONTROL]: the commands that keep a backup
extern const CommandOption kSuffixOption;     // --suffix=SUFFIX: the same

inline constexpr int kDefaultCodePage = 437;

// The code page --codepage gives, kDefaultCodePage without it; 0 for a value that names none.
int codePageOf(const CommandLine& line);
// The character --delimiter gives; 0 without it.
char delimiterOf(const CommandLine& line);
// The encoding --encoding names; empty without it (UTF-8, or UTF-16 by its byte-order mark).
std::string encodingOf(const CommandLine& line);
// How long --wait waits for a database another program holds: nothing without it (no wait),
// none (without end) for --wait alone, else its seconds.
struct WaitGiven {
  bool waits = false;
  std::optional<long> seconds;
};
WaitGiven waitOf(const CommandLine& line);
// How the backups are kept: the CONTROL of --backup=CONTROL, else the VERSION_CONTROL variable's,
// else numbered; the suffix of --suffix, else "~". Throws UsageError for a VERSION_CONTROL that
// names no control (the value of --backup is checked as the line is read).
BackupControl backupControlOf(const CommandLine& line);

}  // namespace tablorix
