#pragma once
// What the writers that change records share: the change that writes records over the data
// file's, the records deleted as the editor deletes them in one change, and what a change made
// tells.
#include <span>
#include <string>
#include <vector>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/database_change.h"
#include "rows/record_changes.h"

namespace tablorix {

// Commits the change to the database loaded for writing, and the outcome: a failure past the
// commit point as a warning, the backups filed as the line asks and named in the summary after
// `done` ("3 records deleted").
CommandOutcome committedOutcome(const CommandRun& r, Database& db, const DatabaseChange& change, const std::string& done);
// The same outcome of a change already made (its backups filed as the line asks).
CommandOutcome madeOutcome(const CommandRun& r, ChangeMade made, const std::string& done);

// Makes the change with the new data file the old one (records) with data's records written
// over it, written a block at a time.
ChangeMade commitWrittenOver(Database& db, DataRecords& records, RecordsWrittenOver& data, DatabaseChange change);

// Deletes the records of the entries at the positions, as the editor deletes one, in one change
// that keeps the old data file (records, read from db.dataFile) and index as numbered backups;
// nothing is written when there is none. For --delete and --dedupe.
CommandOutcome deleteRecords(const CommandRun& r, Database& db, DataRecords& records, std::span<const int> positions);

}  // namespace tablorix
