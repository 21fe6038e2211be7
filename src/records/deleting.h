#pragma once
#include "console/console.h"
#include "dbfiles/database.h"
#include "records/browse_state.h"

namespace tablorix {

// Asks "Delete record? (Y/N)"; on Y marks the entry and fills its data record, position - 2.
// An entry that names no record is refused with the short tone.
void deleteCurrentRecord(Console& c, BrowseState& b, Database& db);

}  // namespace tablorix
