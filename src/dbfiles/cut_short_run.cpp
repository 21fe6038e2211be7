#include "dbfiles/cut_short_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_journal.h"
#include "dbfiles/index_room.h"
#include "dbfiles/intent_file.h"

namespace tablorix {

namespace {

// Whose database it is: the index file's owner, or the user's own while it has none.
uid_t ownerOfDatabase(const RecordFile& index) {
  struct stat st {};
  if (index.fd.isOpen() && index.calls->fstat(index.fd.get(), &st) == 0) return st.st_uid;
  return geteuid();
}

Journal journalOf(const RecordFile& index) { return index.fd.isOpen() ? readJournal(index) : Journal{}; }

// A file that a run made and may take back: a regular file of the run's user, no longer than
// the run made it. Anything else under the name is someone else's and stays.
// Whether it removed the file.
bool removeMadeFile(const std::string& path, long madeLength, uid_t madeBy, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != madeBy || st.st_size > madeLength) return false;
  if (calls.unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return false;
    fail(errno, site::DataWrite, path);
  }
  return true;
}

// Whether it removed a file.
bool undoImport(const std::string& dataPath, long length, uid_t madeBy, FileCalls& calls) {
  if (length < 0) return removeMadeFile(dataPath, LONG_MAX, madeBy, calls);
  RecordFile data = openExistingRecordFile(dataPath, 1, FileRole::Data, calls);
  if (data.missing || fileLength(data) <= length) return false;
  setFileLength(data, length);
  syncRecordFile(data);
  return false;
}

// The index goes last, once the others' removal lasts: while it stands, the next open finds the
// intent and settles again what a cut left.
bool undoCreate(const DatabaseFileNames& files, const Intent& made, uid_t madeBy, FileCalls& calls) {
  const bool header = removeMadeFile(files.header, made.headerLength, madeBy, calls);
  if (removeMadeFile(files.data, 0, madeBy, calls) || header) syncDirectoryOf(calls, files.data, FileRole::Data);
  return removeMadeFile(files.index, made.indexLength, madeBy, calls);
}

// The room is only ever zeros or an unfinished journal under a name of its own.
void removeLeftoverRoom(const RecordFile& index, uid_t owner) {
  const std::string path = indexRoomPath(index);
  struct stat st {};
  if (index.calls->lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && trustedOwner(st.st_uid, owner))
    index.calls->unlink(path.c_str());
}

// The complete journal's entries into the index file, through a descriptor that may write it.
void copyIntoIndex(RecordFile& index, const Text& entries) {
  if (index.writable) {
    copyJournalIntoIndex(index, entries);
    return;
  }
  RecordFile writable = openExistingRecordFile(index.path, index.recordLength, FileRole::Index, *index.calls);
  if (writable.missing || writable.identity != index.identity)
    fail(failure_code::FileReplaced, site::IndexWrite, index.path);
  copyJournalIntoIndex(writable, entries);
}

CutShortRun runOf(const FoundIntent& found) {
  return found.intent && found.intent->run == Intent::Run::Create ? CutShortRun::Create : CutShortRun::Import;
}

}  // namespace

PendingRun pendingRun(const DatabaseFileNames& files, const RecordFile& index) {
  const uid_t owner = ownerOfDatabase(index);
  const Journal journal = journalOf(index);
  if (journal.state == JournalState::Complete) return {CutShortRun::Rewrite, journalPath(index), -1};
  const FoundIntent found = findIntent(files.data, owner, false, *index.calls);
  if (found.inUse) return {CutShortRun::InUse, found.file.path, -1};
  if (!found.file.missing) {
    PendingRun p{runOf(found), found.file.path, found.intent ? found.intent->dataLength : -1};
    if (!found.intent) {  // cut short before the import wrote anything: the data file stays as it is
      const RecordFile data = openRecordFileForReading(files.data, 1, FileRole::Data, *index.calls);
      p.dataLength = data.missing ? -1 : fileLength(data);
    }
    return p;
  }
  if (journal.state == JournalState::Incomplete) return {CutShortRun::StaleJournal, journalPath(index), -1};
  return {};
}

CutShortRun settleCutShortRun(const DatabaseFileNames& files, RecordFile& index) {
  FileCalls& calls = *index.calls;
  const uid_t owner = ownerOfDatabase(index);
  const Journal journal = journalOf(index);
  FoundIntent found = findIntent(files.data, owner, true, calls);
  if (found.inUse) return CutShortRun::InUse;
  if (index.fd.isOpen()) removeLeftoverRoom(index, owner);
  if (journal.state == JournalState::Complete) {
    // Past the commit point: the run stands. The intent goes before the journal, whose
    // presence is what says so.
    copyIntoIndex(index, journal.entries);
    if (!found.file.missing) removeIntent(found.file);
    removeJournal(index);
    return CutShortRun::Rewrite;
  }
  if (!found.file.missing) {
    bool removed = false;
    if (found.intent && found.intent->run == Intent::Run::Create) {
      removed = undoCreate(files, *found.intent, found.owner, calls);
    } else if (found.intent) {
      removed = undoImport(files.data, found.intent->dataLength, found.owner, calls);
    }
    // The files' removal lasts before the intent's, which would leave them as no run's.
    if (removed) syncDirectoryOf(calls, files.data, FileRole::Data);
    if (journal.state == JournalState::Incomplete) removeJournal(index);
    const CutShortRun run = runOf(found);
    removeIntent(found.file);
    return run;
  }
  if (journal.state == JournalState::Incomplete) {
    removeJournal(index);
    return CutShortRun::StaleJournal;
  }
  return CutShortRun::None;
}

}  // namespace tablorix
