#pragma once
// A data command run as the command line would run it, its results and messages kept.
#include <gtest/gtest.h>

#include <errno.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "control/commands/data_commands.h"

namespace tablorix::testing {

struct Ran {
  int status = -1;
  std::string out, err;
};

// Gives the line --NAME (with VALUE), the option whichever table has it, as the command line would.
inline void give(CommandLine& line, std::string_view name, std::optional<std::string> value = std::nullopt) {
  const CommandOption* o = optionNamed(name);
  if (o == nullptr) {
    ADD_FAILURE() << "no option --" << name;
    return;
  }
  line.give(*o, std::move(value));
}

inline Ran run(const char* command, std::vector<std::string> operands,
               const std::function<void(CommandLine&)>& options = {}) {
  CommandLine line;
  line.action = Action::RunCommand;
  line.command = dataCommandNamed(command);
  line.operands = std::move(operands);
  if (options) options(line);
  StringOutput out, err;
  Ran r;
  r.status = runDataCommand(line, out, err, systemFileCalls());
  r.out = out.text;
  r.err = err.text;
  return r;
}

// An output on a full disk, as standard output or error fails at its first write.
struct FullOutput final : TextOutput {
  std::string name;
  explicit FullOutput(std::string outputName = "standard output") : name(std::move(outputName)) {}
  void write(std::string_view) override { fail(ENOSPC, site::OutputWrite, name); }
};

// A command line run as the program runs it, through the calls given.
inline Ran runLine(const std::vector<std::string>& words, FileCalls& calls = systemFileCalls()) {
  StringOutput out, err;
  Ran r;
  r.status = runDataCommand(parseCommandLine(words), out, err, calls);
  r.out = out.text;
  r.err = err.text;
  return r;
}

// The refusal of a database that this process holds, as a command run in it gives it: this
// program named, with its process id, where the system lists its locks.
inline std::string heldByThisProcess(const std::string& name,
                                     const std::string& then = "; try again later, or wait for it with --wait") {
  const bool listed = std::ifstream("/proc/locks").good();
  return "tablorix: " + name + ": in use by " +
         (listed ? std::string(program_invocation_short_name) + " (process " + std::to_string(getpid()) + ")"
                 : std::string("another program (the editor or a command)")) +
         then + "\n";
}

}  // namespace tablorix::testing
