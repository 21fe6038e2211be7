#pragma once
// A command that works on a database without a terminal, described by the one file that holds
// it: the option that gives it, what --help says of it, the operands and options it takes, and
// what runs it. The table of them is data_commands.h.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/failure.h"
#include "common/text_output.h"
#include "control/command_line.h"
#include "control/common_options.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

namespace command_status {
inline constexpr int Success = 0;  // check: nothing wrong
inline constexpr int Refused = 1;  // the command refused, or check found something wrong
inline constexpr int Failed = 2;   // a file could not be read or written
inline constexpr int Usage = 64;   // operands or options the database's fields make wrong (--where)
inline constexpr int InUse = 75;   // another program holds the database: try again later (EX_TEMPFAIL)
}  // namespace command_status

// A line on standard error: "tablorix: FILE: reason", or "tablorix: reason" where it concerns
// no file.
struct CommandMessage {
  std::string file;  // with ":LINE" after it where a line of the file is meant
  std::string reason;
};

// How a command ended: its exit status and what it has to say on standard error, and what it
// did in a line, which --verbose adds after them.
struct CommandOutcome {
  int status = command_status::Success;
  std::vector<CommandMessage> messages;
  CommandMessage summary = {};  // none when its reason is empty
};

// The outcome of a command refused, with why.
CommandOutcome refusal(std::string file, std::string reason);
// The outcome of a command that could not read or write a file: the failure's file and reason.
CommandOutcome failureOutcome(const Failure& f);
// The warning of a change that stands although putting it in place failed past its commit
// point: the next opener finishes it, and the status stays that of success.
CommandMessage afterCommitWarning(const Failure& f);

// What a command runs on.
struct CommandRun {
  const CommandLine& line;
  const CodePage& cp;
  TextOutput& out;          // its results
  const std::string& name;  // the database, as the first operand names it
  FileCalls& calls;         // every call on the database's files
  // What the open of the database settled of a change cut short (a writer's), or found pending
  // (a reader's), as the open does it: told on standard error before anything else the command
  // says, whatever it ends in (done, refused, or a failure).
  Settled& settled;
};

// The operands a command takes after the database name.
struct Operands {
  std::size_t least = 0;
  std::size_t most = 0;       // kAnyNumber: no limit
  const char* missing = "";   // the usage error when fewer are given
  // What makes an operand no operand of the command, as a usage error; empty when it is one.
  // Null: any word will do.
  std::string (*fault)(const std::string& operand) = nullptr;
};
inline constexpr std::size_t kAnyNumber = SIZE_MAX;

// The operands of a command that takes the database name alone.
inline Operands onlyTheName(const CommandLine&) { return {}; }

struct DataCommand {
  // --NAME, the option that gives it, and the value it takes (--export=FORMAT) if any.
  CommandOption option;
  const char* usage;  // its lines in --help
  // The options that go with it besides those every command takes (common_options.h): one row
  // each, its own defined in its file, the shared ones in common_options.h.
  std::span<const CommandOption* const> options;
  Operands (*operands)(const CommandLine&);
  // Each one marked [[gnu::cold]], and so is what only they call: laid out apart from the
  // editor's code, so that the first screen maps fewer of the program's pages (the program is
  // optimised for size anyway, so the commands lose no speed by it).
  CommandOutcome (*run)(const CommandRun&);
  // Throws UsageError for options that go with the command but not as the line gives them
  // (--delimiter with an export that is not CSV); null where any will do.
  void (*checkLine)(const CommandLine&) = nullptr;
};

}  // namespace tablorix
