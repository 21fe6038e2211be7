#pragma once
// The table of the data commands: the command line, --help and the manual page's test read it.
#include <span>
#include <string_view>

#include "control/commands/data_command.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

// Every data command, in the order --help lists them.
std::span<const DataCommand* const> dataCommands();
// The command --NAME gives; null for none.
const DataCommand* dataCommandNamed(std::string_view name);

// Runs the line's command: results to out, messages to err ("tablorix: FILE: reason"); its exit
// status.
int runDataCommand(const CommandLine& line, TextOutput& out, TextOutput& err, FileCalls& calls);

}  // namespace tablorix
