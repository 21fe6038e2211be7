#pragma once
// A data command run as the command line would run it, its results and messages kept.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace tablorix::testing
