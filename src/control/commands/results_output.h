#pragma once
// Where a command's results go: standard output, or with -o FILE a file that takes FILE's place
// only once the command is done (dbfiles/output_file.h).
#include <functional>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"

namespace tablorix {

// Runs write on the command's results output. With -o FILE the results are made whole beside
// FILE and put in its place when write succeeds; when it is refused or fails, FILE is left as it
// was and nothing beside it. A FILE that is one of the database's own files is refused; "-o -"
// is standard output.
CommandOutcome writeResults(const CommandRun& r, const Database& db,
                            const std::function<CommandOutcome(TextOutput&)>& write);

}  // namespace tablorix
