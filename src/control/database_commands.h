#pragma once
// The commands that work on a database without a terminal: create, export, import, check,
// repair and pack. Results go to `out`, messages to `err` ("tablorix: FILE: reason").
#include "common/text_output.h"
#include "control/command_line.h"

namespace tablorix {

namespace command_status {
inline constexpr int Success = 0;  // check: nothing wrong
inline constexpr int Refused = 1;  // the command refused, or check found something wrong
inline constexpr int Failed = 2;   // a file could not be read or written
}  // namespace command_status

// Runs a command other than Edit, Help and Version; its exit status.
int runDatabaseCommand(const CommandLine& line, TextOutput& out, TextOutput& err);

}  // namespace tablorix
