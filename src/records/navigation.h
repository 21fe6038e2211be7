#pragma once
// Moving the current position over the in-memory index.
#include "dbfiles/index_table.h"
#include "records/browse_state.h"

namespace tablorix {

enum class AdvanceStop { LiveEntry, EndMarker };

// The advance step: from the entry after the position to the next live entry, or to the end
// marker, where the end-of-database menu opens.
AdvanceStop advanceToLive(BrowseState& b, const IndexTable& t);
// After adding chosen at that menu: the entry where adding left the position is examined
// first, and the advance goes on from it.
AdvanceStop advanceAfterAdding(BrowseState& b, const IndexTable& t);
// The last live entry: the end marker's position, then back over two stops (entries that are
// not deleted and name a record), so that the advance step stops at the last live entry.
void positionAtLast(BrowseState& b, const IndexTable& t);
// Back over two stops when the position is above 1.
void previousRecord(BrowseState& b, const IndexTable& t);
// One forward, then as previousRecord: the advance step comes back to the same record.
void returnFromHelp(BrowseState& b, const IndexTable& t);

}  // namespace tablorix
