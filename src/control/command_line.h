#pragma once
// The command line: the options in front of the database name, read the way Unix tools read
// theirs. Without a command option the program edits the database the words name, as the
// command tail names it ("NAME", "NAME/3", "NAME /3").
#include <string>
#include <vector>

#include "rows/record_export.h"

namespace tablorix {

struct DataCommand;  // control/commands/data_command.h

enum class Action { Edit, Help, Version, RunCommand };

struct CommandLine {
  Action action = Action::Edit;
  const DataCommand* command = nullptr;  // RunCommand: which data command
  bool readOnly = false;       // -R, --read-only: edit mode for looking only
  bool verbose = false;        // -v, --verbose: a summary line of what a command did
  int codePage = 437;          // --codepage=N
  RowFormat exportFormat = RowFormat::Csv;  // --export[=FORMAT]
  bool infoAsJson = false;     // --info=json
  bool withDeleted = false;    // --with-deleted (export)
  bool noHeader = false;       // --no-header (import)
  bool truncate = false;       // --truncate (import, create --fields-from)
  bool translit = false;       // --translit (import)
  char delimiter = 0;          // --delimiter=C (import, CSV export, create --fields-from); 0: none given
  std::string fieldsFrom;      // --fields-from FILE.csv (create)
  // The words after the options: for Edit the database name and "/3"; for the commands the
  // database name first, then the fields (create), the file to import or the keys (sort).
  std::vector<std::string> operands;
};

// A command line the program cannot take; the message says why, for the usage line.
struct UsageError {
  std::string message;
};

// What --help prints: the editor's options, then each data command's usage as its table row
// gives it.
std::string helpText();

// Throws UsageError for an unknown option, a missing or stray operand, an option that does not
// go with the command, or an unknown code page, format or delimiter.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace tablorix
