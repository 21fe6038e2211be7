#pragma once
// An editing session cut short (killed, a power cut, or ended by the error report before its
// index was rewritten). The editor writes each record into the data file as it changes (an
// added record, an edited one written back, a deleted fill) and the index only when the
// database is left; its room NAME.INX.ROOM, made and its name synced at the open for editing,
// stands until then. The next writer's open that finds the room (and no journal left to settle)
// makes the rewrite the session did not: entries whose records are deleted are marked, keys are
// remade from the records written back, and the records past the last one an entry names are
// given entries in record order, as adding appends them. A record the session was writing when
// it was cut short counts as written where the data file shows it began (a deleted fill torn
// in two is completed) and as never written where it holds only part of an added record (those
// bytes, never reported added, are cut). The index is committed through the room, as the
// editor's own rewrite; entries the session could not have made disagree are left to --repair.
#include <string>
#include <vector>

#include "dbfiles/database.h"

namespace tablorix {

// Settles, under the exclusive lock, the session the room tells of, and removes the room; each
// thing done said in said. The editor's error report after a failure of the data file settles
// its own session so. db's tables stay as they were.
void settleCutShortEditing(Database& db, IndexLayout layout, std::vector<std::string>& said);

// Whether an editing session cut short is pending (the one who only reads is told so).
bool editingCutShort(const DatabaseFileNames& files, const RecordFile& indexFile);

}  // namespace tablorix
