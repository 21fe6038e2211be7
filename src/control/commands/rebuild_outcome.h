#pragma once
// What repair and pack share: their refusals, and how their results name the layout and the
// files kept.
#include <optional>
#include <string>

#include "control/commands/data_command.h"
#include "dbfiles/index_repair.h"

namespace tablorix {

// The refusal of a rebuild that was refused; nothing when it was done.
std::optional<CommandOutcome> rebuildRefusal(const CommandRun& r, RebuildRefusal refused);
// "decimal record numbers" or "binary record numbers".
std::string recordNumbersOf(IndexLayout layout);
// Where the rebuild kept the file of the database with the extension: NAME.INX.BAK.
std::string backupOf(const CommandRun& r, const char* extension);

}  // namespace tablorix
