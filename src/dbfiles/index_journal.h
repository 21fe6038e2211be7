#pragma once
// The journal of the index rewrite, NAME.INX.JOURNAL beside the index file: the whole new index,
// written and synced before any byte of the index file changes, so that a rewrite cut short
// by a crash can be finished. It ends in a line that gives its length and checksum, which a
// journal cut short itself lacks: then the index file has not been touched yet.
#include <string>

#include "common/text.h"
#include "dbfiles/record_file.h"

namespace tablorix {

std::string journalPath(const RecordFile& indexFile);
// The length of the journal of entries of so many bytes.
long journalLength(long entryBytes);

// Writes the new index's entries into a journal with the index file's permission bits, synced
// with its directory entry: into a file made afresh, or into the room kept for it (see
// index_room.h), which then takes the journal's name. On a failure no journal is left, unless
// it cannot be removed.
void writeJournal(const RecordFile& indexFile, const Text& entries, RecordFile* room = nullptr);
// Removes the journal, if there is one, and syncs the directory.
void removeJournal(const RecordFile& indexFile);

enum class JournalState {
  None,        // no journal: no rewrite was cut short
  Incomplete,  // cut short while it was written: the index file is as it was before
  Complete,    // the index file may be part old, part new
};
struct Journal {
  JournalState state = JournalState::None;
  Text entries;  // when complete: the new index, for bytes 0 on of the index file
};
// Reads the journal. One that a user other than the one running the program, root or the index
// file's owner made is a failure (ForeignJournal): it could put anything into the index.
Journal readJournal(const RecordFile& indexFile);

// Copies a complete journal's entries over the index file in place and syncs it; the journal
// stays.
void copyJournalIntoIndex(RecordFile& indexFile, const Text& entries);

}  // namespace tablorix
