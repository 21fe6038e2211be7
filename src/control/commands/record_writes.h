#pragma once
// What the writers that change records share: the data file read whole, the records deleted as
// the editor deletes them in one change, and what a change made tells.
#include <span>
#include <string>
#include <vector>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/database_change.h"
#include "dbfiles/database_open.h"

namespace tablorix {

// The data file's bytes, whole (opened for reading when it is not open yet).
Text wholeDataFile(Database& db);

// Commits the change to the database loaded for writing, and the outcome: what the open
// settled, a failure past the commit point as a warning, the backups filed as the line asks and
// named in the summary after `done` ("3 records deleted").
CommandOutcome committedOutcome(const CommandRun& r, Database& db, const Settled& settled, const DatabaseChange& change,
                                const std::string& done);
// The same outcome of a change already made (its backups filed as the line asks).
CommandOutcome madeOutcome(const CommandRun& r, const Settled& settled, ChangeMade made, const std::string& done);

// Deletes the records of the entries at the positions, as the editor deletes one, in one change
// that keeps the old data file and index as numbered backups; nothing is written when there is
// none. For --delete and --dedupe.
CommandOutcome deleteRecords(const CommandRun& r, Database& db, const Settled& settled, std::span<const int> positions);

}  // namespace tablorix
