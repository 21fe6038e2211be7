#pragma once
// What the data commands share: the database loaded for a command, and the refusal of one in use.
#include <optional>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/database_open.h"

namespace tablorix {

// The refusal of a database another program holds.
CommandOutcome inUse(const CommandRun& r);

// Loads the database for the command into db, with the shared lock when only reading it; the
// refusal when the load refuses, naming the file it concerns.
// What the open settled, or found pending, goes into r.settled.
std::optional<CommandOutcome> loadForCommand(const CommandRun& r, Database& db, bool readOnly);

}  // namespace tablorix
