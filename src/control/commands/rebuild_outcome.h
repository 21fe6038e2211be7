#pragma once
// What repair and pack share: their refusals, a failure past the commit point,
// and how their results name the layout and the backups made.
#include <optional>
#include <string>

#include "control/commands/data_command.h"
#include "dbfiles/index_repair.h"

namespace tablorix {

// The outcome of a rebuild that was refused; nothing when it was done.
std::optional<CommandOutcome> rebuildRefusal(const CommandRun& r, const RebuildResult& result);
// The outcome of a rebuild done: a failure past the commit point as a warning.
CommandOutcome rebuildOutcome(const CommandRun& r, const RebuildResult& result);
// The entries of the new index: "3 entries (2 live, 1 deleted)".
std::string entriesText(const RebuildResult& result);
// "decimal record numbers" or "binary record numbers".
std::string recordNumbersOf(IndexLayout layout);
// The backups made, as the result line ends: "; the old index is NAME.INX.~1~", "; the old data
// file is NAME.DTA.~1~ and the old index NAME.INX.~1~".
std::string backupsText(const RebuildResult& result);
// Writes the result line of a rebuild done. Standard output failing (a full disk, a closed
// pipe) after the change is made is a warning: the status still says the change is made.
void writeResultLine(const CommandRun& r, const std::string& line, CommandOutcome& outcome);

}  // namespace tablorix
