#pragma once
// What a change cut short (killed, crashed, a power cut, or stopped by a failure it could not
// take back) leaves beside a database, and putting it right: the one open settles it under the
// database's exclusive lock before anything is read, so that every opener finds the database
// whole, old or new (change_record.h). The one who only reads asks what is pending.
// - NAME.INX.JOURNAL committed: the change stands, and is finished (the .NEW files renamed into
//   place, the index's entries copied in, the journal removed).
// - NAME.INX.JOURNAL described but not committed: the change is taken back (the .NEW files
//   removed, the data file cut back to its old length, the files the change made removed, the
//   backups it made removed). Never below the records the index names, and what is cut is
//   kept first as a numbered copy of the data file (NAME.DTA.~N~).
// - NAME.INX.JOURNAL cut short while its description was written: nothing else was done; it goes.
// - NAME.INX.ROOM: the room an editor kept for its rewrite, the sign of a session cut short,
//   settled after the journal (edit_settle.h).
// - What the earlier release left: settled as it settled it (earlier_release.h).
// - A backup's copy or a .SAVED copy cut short while it was made (NAME.X.~NEW~,
//   NAME.X.SAVED.~NEW~): removed, a .SAVED one only when no run still holds it.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "dbfiles/change_record.h"
#include "dbfiles/file_names.h"
#include "dbfiles/record_file.h"

namespace tablorix {

enum class Settlement {
  None,       // nothing was left
  Finished,   // a committed change was finished
  TakenBack,  // a change cut short before its commit point was taken back
  Created,    // ... and it was a --create: the files it made are removed
  InUse,      // a change in progress holds its journal: nothing to settle
  EditingCutShort,  // the one who reads finds an editing session's room: the next writer takes
                    // what the session wrote into the index (edit_settle.h)
};

// What the one who only reads finds: the change a writer would settle, with its journal.
struct PendingChange {
  Settlement settlement = Settlement::None;  // what the next writer will do
  std::string file;                          // the journal
  ChangeRecord record;
};
PendingChange pendingChange(const DatabaseFileNames& files, const RecordFile& indexFile);
// How many of the data file's first bytes (of size) belong to the database as it was before the
// pending change: the rows a change cut short appended are no part of it.
long dataLengthAsItWas(const PendingChange& pending, long size);

// Settles, under the database's exclusive lock, which lockedIndex holds (a missing index file
// holds none: then only a --create can be left to undo). Each thing done is said in said, a
// sentence for a user. A journal of another user is refused (ForeignJournal) before anything
// is written.
Settlement settleChange(const DatabaseFileNames& files, RecordFile& lockedIndex, std::vector<std::string>& said);

// The parts of a settle that a change in progress uses itself: finishing after its commit point,
// and taking back before it what it did.
enum class TakeBack {
  OwnWork,      // the change takes back what it did itself, which it knows: no look at what stands
  CutShortRun,  // a settle takes back what a run cut short may have done
};
void finishChange(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index);
// The data file, where given, is the one the change appended to, open for writing.
void takeBackChange(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index, RecordFile* data,
                    TakeBack how, std::vector<std::string>& said);

// Whose database it is: the index file's owner, or the user's own while it has none.
uid_t ownerOfDatabase(const RecordFile& index);
// Removes a file a change made, as long as it is a plain file of the user running the program,
// root or owner, and holds no more than the change put in it.
void removeMadeFile(const std::string& path, long madeLength, uid_t owner, FileCalls& calls);

// The name a new file takes beside the one it is to replace.
std::string newFilePath(const std::string& path);

}  // namespace tablorix
