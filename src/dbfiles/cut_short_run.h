#pragma once
// What a run of the program cut short (killed, crashed, or stopped by a failure it could not
// take back) leaves beside a database, and putting it right: every opener that may change the
// database settles it, under the database's exclusive lock, before it reads anything more, so
// that it finds the database whole, old or new. The one who only reads asks what is pending.
// - NAME.INX.JOURNAL complete: a rewrite of the index (an import's included) stopped after its
//   commit point; its entries are copied into the index, and the import's intent goes with it.
// - NAME.INX.JOURNAL cut short while it was written: the index was not touched; it goes.
// - NAME.DTA.INTENT of an import, without a complete journal: the rows written are taken off
//   again, the data file cut back to its length before the import (removed when the import
//   made it), so that nothing ever adopts half an import.
// - NAME.DTA.INTENT of a --create: the files it made are removed.
// - NAME.INX.ROOM: the room an editor kept for its rewrite; it goes.
#include <string>

#include "dbfiles/file_names.h"
#include "dbfiles/record_file.h"

namespace tablorix {

enum class CutShortRun {
  None,
  Rewrite,       // a complete journal: the index is written from it
  StaleJournal,  // a journal cut short: it is removed, the index is as it was
  Import,        // an import without its commit: its rows are taken off
  Create,        // a --create without its commit: its files are removed
  InUse,         // a run in progress holds its intent: nothing to settle
};

// What the next opener that may change the database will do, found without writing anything;
// with the file concerned and, for an import, the length the data file goes back to (-1: the
// file goes).
struct PendingRun {
  CutShortRun run = CutShortRun::None;
  std::string file;
  long dataLength = -1;
};
PendingRun pendingRun(const DatabaseFileNames& files, const RecordFile& indexFile);

// Settles what a run cut short left, under the database's exclusive lock, which lockedIndex
// holds (when the database has an index file; without one only a --create can be left to
// undo). Says what there was to settle. Journals and intents made by another user are refused
// (ForeignJournal, ForeignIntent) before anything is written.
CutShortRun settleCutShortRun(const DatabaseFileNames& files, RecordFile& lockedIndex);

}  // namespace tablorix
