#pragma once
// The command line: the options in front of the database name, read the way Unix tools read
// theirs. Without a command option the program edits the database the words name, as the
// command tail names it ("NAME", "NAME/3", "NAME /3"). Each option is a row of the table of
// whoever takes it (the editor, every data command, or one command's descriptor); the line keeps
// the options as given, and each command reads its own.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tablorix {

struct DataCommand;  // control/commands/data_command.h

enum class Action { Edit, Help, Version, RunCommand };

// Whether an option takes a value: --NAME=VALUE or --NAME VALUE (-L VALUE, -LVALUE) when it
// needs one; only --NAME=VALUE (-LVALUE) when the value may be left out.
enum class OptionValue { None, Needed, Optional };

// One option: a row of the table of those that take it.
struct CommandOption {
  const char* name;  // --NAME
  OptionValue value = OptionValue::None;
  char letter = 0;  // -L for it as well; 0 for none
  // Why VALUE is no value of the option ("one ASCII character..."), for the usage error, which
  // names the option and the value; empty when it is one. Null: any value will do.
  std::string (*fault)(const std::string& value) = nullptr;
};

// An option as the line gives it, with its value when one is given.
struct GivenOption {
  const CommandOption* option;
  std::optional<std::string> value;
};

struct CommandLine {
  Action action = Action::Edit;
  const DataCommand* command = nullptr;  // RunCommand: which data command
  std::vector<GivenOption> options;      // in the order given, the command's own --NAME included
  // The words after the options: for Edit the database name and "/3"; for the commands the
  // database name first, then the fields (create), the file to import or the keys (sort).
  std::vector<std::string> operands;

  bool has(const CommandOption& o) const;
  // The value given the last time the option was given; none when it was not given, or was
  // given last without one.
  std::optional<std::string> value(const CommandOption& o) const;
  // Every value given it, in order (a repeatable option's).
  std::vector<std::string> values(const CommandOption& o) const;
  void give(const CommandOption& o, std::optional<std::string> value = std::nullopt);
};

// The options the editor takes, and those every data command takes, in the order --help lists
// them.
std::span<const CommandOption* const> editorOptions();
std::span<const CommandOption* const> everyCommandsOptions();

// The options taken outside any command: --help and --version.
std::span<const CommandOption* const> programOptions();

// The row of --NAME in whichever table has it; null for none.
const CommandOption* optionNamed(std::string_view name);

// A command line the program cannot take; the message says why, for the usage line.
struct UsageError {
  std::string message;
};

// What --help prints: the editor's options, then each data command's usage as its table row
// gives it.
std::string helpText();

// Throws UsageError for an unknown option, a missing or stray operand, an option that does not
// go with the command, or a value the option cannot take.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace tablorix
