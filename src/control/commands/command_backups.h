#pragma once
// The backups a command keeps of the files it changes, kept as --backup[=CONTROL], --suffix and
// VERSION_CONTROL ask (numbered without them).
#include <initializer_list>
#include <string>
#include <vector>

#include "control/commands/data_command.h"

namespace tablorix {

// The numbered backups a command's change made, filed as the line asks (dbfiles/backup_control.h):
// each name set to where the backup then stands, empty where none is kept. One that cannot be
// filed so stays as it was made, and a message says why: the change is done all the same.
void fileBackups(const CommandRun& r, std::initializer_list<std::string*> backups, std::vector<CommandMessage>& messages);

// The check of a line with those options: a VERSION_CONTROL that names no control is a wrong
// command line, before anything is done.
void checkBackupLine(const CommandLine& line);

}  // namespace tablorix
