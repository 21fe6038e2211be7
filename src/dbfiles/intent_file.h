#pragma once
// NAME.DTA.INTENT beside the data file: what an import or a --create is about to do, written
// and synced before it changes anything, and removed with its directory entry synced once the
// run is done, which is the run's commit point. Whoever opens the database after a run cut
// short finds it and undoes the run (see cut_short_run.h). While the run goes on the file stays
// open and locked, so that no one takes a run in progress for one cut short.
#include <sys/types.h>

#include <optional>
#include <string>

#include "dbfiles/record_file.h"

namespace tablorix {

struct Intent {
  enum class Run { Import, Create };
  Run run = Run::Import;
  long dataLength = -1;    // Import: the data file's length before the rows; -1: the import makes it
  long headerLength = 0;   // Create: what the header and the index are made to hold (the data
  long indexLength = 0;    // file is made empty)
};

std::string intentPath(const std::string& dataPath);

// Creates the intent file beside the data file, new and exclusively, with the mode, owner and
// group of the database's file `like` (see makeNewFile; none for a database not made yet), locks
// it, writes the intent and syncs it with its directory entry. It stays open and locked until it
// is removed.
RecordFile writeIntent(const std::string& dataPath, const Intent& intent, const std::string& like, FileCalls& calls);
// Removes the intent file and syncs its directory: once this returns, the run is complete.
void removeIntent(RecordFile& intentFile);

struct FoundIntent {
  RecordFile file;               // the intent file; missing when there is none
  uid_t owner = 0;               // the user whose run made it
  bool inUse = false;            // a run in progress holds it: nothing to undo
  std::optional<Intent> intent;  // nothing when it was cut short while being written, before
                                 // anything else was done
};
// The intent file beside the data file, locked when no run holds it: alone for the one who undoes
// it, shared for the one who only looks. One made by someone
// other than the user running the program, root or the database's owner (the index file's) is
// a failure (ForeignIntent): it could have the data file cut short.
FoundIntent findIntent(const std::string& dataPath, uid_t databaseOwner, bool toUndo, FileCalls& calls);

}  // namespace tablorix
