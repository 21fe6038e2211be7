#include "dbfiles/database_settle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/earlier_release.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/kept_copy.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

// The status of what stands at path, when it is a plain file of the user running the program,
// root or owner: one that the change could have made. Nothing otherwise.
std::optional<struct stat> ownFile(const std::string& path, uid_t owner, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(errno, site::DataOpen, path);
  }
  if (!S_ISREG(st.st_mode) || !trustedOwner(st.st_uid, owner)) return std::nullopt;
  return st;
}

void removeFile(const std::string& path, FileCalls& calls) {
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::DataWrite, path);
}

}  // namespace

void removeMadeFile(const std::string& path, long madeLength, uid_t owner, FileCalls& calls) {
  const std::optional<struct stat> st = ownFile(path, owner, calls);
  if (st && st->st_size <= madeLength) removeFile(path, calls);
}

uid_t ownerOfDatabase(const RecordFile& index) {
  struct stat st {};
  if (index.fd.isOpen() && index.calls->fstat(index.fd.get(), &st) == 0) return st.st_uid;
  return geteuid();
}

namespace {

// No journal of this program, nor of the earlier release, is longer: the entries of a whole
// index, with the description and the trailer.
constexpr long kLongestRecord = kIndexSlots * (2L * kMaxFields + 4) + 512;

struct OpenJournal {
  RecordFile file;  // missing when there is none
  bool inUse = false;
  ReadRecord read;
  bool earlier = false;  // the earlier release's journal, read as a change of the index
};

// Whether a journal of this release stands, whose are the .NEW files beside the database.
bool ofThisRelease(const OpenJournal& j) {
  return !j.file.missing && !j.inUse && !j.earlier && j.read.state != JournalState::CutShort;
}

// The journal, locked alone for the one who settles it, shared for the one who looks.
OpenJournal openJournal(const DatabaseFileNames& files, const RecordFile& index, bool toSettle) {
  FileCalls& calls = *index.calls;
  OpenJournal j;
  const std::string path = changeRecordPath(files.index);
  j.file = toSettle ? openExistingRecordFile(path, 1, FileRole::Index, calls)
                    : openRecordFileForReading(path, 1, FileRole::Index, calls);
  if (j.file.missing) return j;
  struct stat st {};
  if (calls.fstat(j.file.fd.get(), &st) != 0) fail(errno, site::IndexOpen, path);
  if (!trustedOwner(st.st_uid, ownerOfDatabase(index))) fail(failure_code::ForeignJournal, site::IndexOpen, path);
  if (lockDatabase(j.file, toSettle ? LockKind::Exclusive : LockKind::Shared) == LockResult::InUse) {
    j.inUse = true;
    return j;
  }
  const Text bytes = readWholeFile(j.file, kLongestRecord + 1);
  j.read = parseChangeRecord(bytes);
  if (j.read.state != JournalState::CutShort) return j;
  if (std::optional<Text> entries = earlierJournalEntries(bytes)) {  // the earlier release's, complete
    j.earlier = true;
    j.read.state = JournalState::Committed;
    j.read.record.index = ChangeRecord::Index::Entries;
    j.read.record.entries = std::move(*entries);
  }
  return j;
}

bool makesTheDatabase(const ChangeRecord& r) { return r.header == ChangeRecord::Header::Make; }

Settlement settlementOf(const ReadRecord& read) {
  if (read.state == JournalState::Committed) return Settlement::Finished;
  return makesTheDatabase(read.record) ? Settlement::Created : Settlement::TakenBack;
}

// The bytes of the data file that the index file names: up to the end of the highest record
// an entry names. Nothing when the header or the index cannot be read to tell.
std::optional<long> bytesNamed(const DatabaseFileNames& files, RecordFile& index) {
  if (!index.fd.isOpen()) return 0;
  try {
    const FieldTable fields = readFieldTable(files.header, *index.calls);
    if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields)) return std::nullopt;
    IndexTable t = makeIndexTable(fields.count, probeIndexLayout(index, fields.count, IndexLayout::Decimal));
    struct NoOne final : IndexLoadProgress {
      void entriesRead(int) override {}
    } progress;
    if (loadIndexTable(index, t, progress) != IndexLoad::Complete) return std::nullopt;
    long highest = 0;
    for (int p = 1; p < t.endPos; ++p) {
      try {
        highest = std::max<long>(highest, entryRecordNumber(t, entryAt(t, p)));
      } catch (const Failure&) {
        // A number part out of range names no record.
      }
    }
    return highest * fields.recordLength;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// Whether the data file beyond length holds no more than the change was to append (all of it,
// or a part cut short, a write torn by a power cut): under the lock nothing else could write
// there, and taking it back loses nothing of anyone's.
bool holdsOnlyTheAppended(const ChangeRecord& r, long length, long size) { return size <= length + r.appendedLength; }

// Whether the backup PATH.~N~ holds the whole of the file at path, of size bytes: the copy a
// settle cut short after it was made keeps it already, and a second one would keep nothing more.
bool holdsTheWholeFile(const std::string& path, long n, off_t size, FileCalls& calls) {
  struct stat st {};
  return n > 0 && calls.lstat(backupName(path, n).c_str(), &st) == 0 && st.st_size == size &&
         backupAddsNothing(path, n, FileRole::Data, calls);
}

// Takes back what a change cut short appended to the data file (or the data file it made):
// never below what the index names, and, unless it holds only the records the change was to
// append, what it held kept first as a numbered copy.
void cutData(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index, uid_t owner,
             std::vector<std::string>& said) {
  FileCalls& calls = *index.calls;
  const long length = r.data == ChangeRecord::Data::Make ? -1 : r.dataLength;
  const std::optional<struct stat> st = ownFile(files.data, owner, calls);
  if (!st) return;
  const std::string data = lastPathPart(files.data);
  if (length < 0 && st->st_size == 0) {  // made, and nothing in it to cut
    removeFile(files.data, calls);
    return;
  }
  if (length >= 0 && st->st_size <= length) return;
  // Exactly what the change was to append: taken back as it came. Anything else is cut no
  // further than the index names, and kept first.
  const bool itsOwn = holdsOnlyTheAppended(r, std::max(length, 0L), st->st_size);
  const std::optional<long> named = itsOwn ? std::optional<long>(0) : bytesNamed(files, index);
  if (!named) {
    said.push_back(data + " left as it is: the index could not be read to tell which of its records it names");
    return;
  }
  const long keep = std::max(length, *named);
  const bool removing = keep <= 0 && length < 0;
  if (!removing && st->st_size <= keep) return;
  std::string copy;
  if (!itsOwn) {
    long n = nextBackupNumber(files.data, FileRole::Data, calls);
    if (!holdsTheWholeFile(files.data, n - 1, st->st_size, calls)) {
      keepAsBackup(files.data, n, FileRole::Data, calls, BackupKind::Copy);
      syncDirectoryOf(calls, files.data, FileRole::Data);
    } else {
      --n;
    }
    copy = " (what it held is kept as " + lastPathPart(backupName(files.data, n)) + ")";
  }
  if (removing) {
    removeFile(files.data, calls);
    said.push_back(data + ", which it had made, removed" + copy);
    return;
  }
  RecordFile f = openExistingRecordFile(files.data, 1, FileRole::Data, calls);
  if (f.missing) return;
  setFileLength(f, keep);
  syncRecordFile(f);
  said.push_back(data + " cut back to its " + counted(keep, "byte") + copy);
}

// Renames NAME.X.NEW over NAME.X, once; false when there was none left to rename.
bool putInPlace(const std::string& path, FileRole role, uid_t owner, FileCalls& calls) {
  const std::string made = newFilePath(path);
  struct stat st {};
  if (calls.lstat(made.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    fail(errno, sitesOf(role).open, made);
  }
  if (!S_ISREG(st.st_mode) || !trustedOwner(st.st_uid, owner)) fail(failure_code::ForeignFile, sitesOf(role).open, made);
  return renameFile(made, path, role, calls);
}

// The entries into the index file from byte 0 on, through a descriptor that may write it: all
// of it for a whole index, else over its start.
void writeEntries(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index) {
  RecordFile opened;
  RecordFile* f = &index;
  if (!index.writable) {
    opened = openExistingRecordFile(files.index, 1, FileRole::Index, *index.calls);
    if (opened.missing || (index.fd.isOpen() && opened.identity != index.identity))
      fail(failure_code::FileReplaced, site::IndexWrite, files.index);
    f = &opened;
  }
  const int length = f->recordLength;
  f->recordLength = 1;
  writeFromStart(*f, r.entries);
  if (r.index != ChangeRecord::Index::Entries) setFileLength(*f, static_cast<long>(r.entries.size()));
  syncRecordFile(*f);
  f->recordLength = length;
}

// How long the journal's removal must last: until the directory is synced, or only until it
// is next synced by whatever comes after.
enum class Removal { Synced, Unsynced };

void removeJournal(const DatabaseFileNames& files, FileCalls& calls, Removal removal = Removal::Synced) {
  const std::string path = changeRecordPath(files.index);
  if (calls.unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return;
    fail(errno, site::IndexWrite, path);
  }
  if (removal == Removal::Synced) syncDirectoryOf(calls, path, FileRole::Index);
}

// The copies made for a backup that a run cut short left under the name they have until they are
// whole (backupBeingMade): plain files of the database's user.
std::vector<std::string> copiesBeingMade(const DatabaseFileNames& files, uid_t owner, FileCalls& calls) {
  std::vector<std::string> left;
  for (const std::string* path : {&files.header, &files.index, &files.data})
    if (ownFile(backupBeingMade(*path), owner, calls)) left.push_back(backupBeingMade(*path));
  return left;
}

// They go first: a copy cut short keeps nothing, and one whole has its backup's name already.
// Their removal needs no sync: a power cut that loses it leaves them for the next open.
bool removeCopiesBeingMade(const DatabaseFileNames& files, const RecordFile& index, std::vector<std::string>& said) {
  const std::vector<std::string> left = copiesBeingMade(files, ownerOfDatabase(index), *index.calls);
  for (const std::string& copy : left) {
    removeFile(copy, *index.calls);
    said.push_back(lastPathPart(copy) + ", a backup's copy cut short, removed");
  }
  return !left.empty();
}

// The copies of changes kept beside a file replaced (kept_copy.h) that a run cut short left under
// the name they have until whole: of the database's files, and of the new files and backups'
// copies a change makes beside them. A plain file of the database's user that no run holds
// (an editor whose file was replaced may be writing one under another lock than this open's);
// one cut short keeps nothing anyone was told of, and one whole has its own name already.
void removeKeptCopiesBeingMade(const DatabaseFileNames& files, const RecordFile& index, std::vector<std::string>& said) {
  FileCalls& calls = *index.calls;
  const uid_t owner = ownerOfDatabase(index);
  for (const std::string* path : {&files.header, &files.index, &files.data}) {
    for (const std::string& beside : {*path, newFilePath(*path), backupBeingMade(*path)}) {
      const std::string copy = keptCopyBeingMade(beside);
      if (!ownFile(copy, owner, calls)) continue;
      const RecordFile held = openRecordFileForReading(copy, 1, FileRole::Data, calls);
      if (held.missing || lockDatabase(held, LockKind::Exclusive) == LockResult::InUse) continue;
      removeFile(copy, calls);
      said.push_back(lastPathPart(copy) + ", a .SAVED copy cut short, removed");
    }
  }
}

}  // namespace

std::string newFilePath(const std::string& path) { return path + ".NEW"; }

void finishChange(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index) {
  FileCalls& calls = *index.calls;
  const uid_t owner = ownerOfDatabase(index);
  bool renamed = false;
  if (r.header == ChangeRecord::Header::Replace) renamed = putInPlace(files.header, FileRole::Header, owner, calls);
  if (r.data == ChangeRecord::Data::Replace) renamed = putInPlace(files.data, FileRole::Data, owner, calls) || renamed;
  if (renamed) syncDirectoryOf(calls, files.index, FileRole::Index);
  if (r.index != ChangeRecord::Index::Stays) writeEntries(files, r, index);
  // A committed journal that a power cut brings back is finished again, which changes nothing.
  removeJournal(files, calls, Removal::Unsynced);
}

void takeBackChange(const DatabaseFileNames& files, const ChangeRecord& r, RecordFile& index, RecordFile* data,
                    TakeBack how, std::vector<std::string>& said) {
  FileCalls& calls = *index.calls;
  const bool own = how == TakeBack::OwnWork;
  const uid_t owner = ownerOfDatabase(index);
  using H = ChangeRecord::Header;
  using D = ChangeRecord::Data;
  using I = ChangeRecord::Index;
  // What the change made is removed: by the change itself, knowing it made it; by a settle, only
  // a plain file the change's user could have made, no longer than the change made it.
  const auto removeMade = [&](const std::string& path, long madeLength) {
    if (own) removeFile(path, calls);
    else removeMadeFile(path, madeLength, owner, calls);
  };
  // First what no one else names: the new files and the backups that keep nothing more.
  // Those it did not make are another's (makeNewFile refuses to take them) and stay.
  if (r.header == H::Replace) removeMadeFile(newFilePath(files.header), LONG_MAX, owner, calls);
  if (r.data == D::Replace) removeMadeFile(newFilePath(files.data), LONG_MAX, owner, calls);
  const struct {
    const std::string& path;
    long n;
    FileRole role;
  } backups[] = {{files.header, r.headerBackup, FileRole::Header},
                 {files.data, r.dataBackup, FileRole::Data},
                 {files.index, r.indexBackup, FileRole::Index}};
  for (const auto& b : backups)
    if (b.n > 0 && (own || backupAddsNothing(b.path, b.n, b.role, calls))) removeFile(backupName(b.path, b.n), calls);
  if (!own && (r.data == D::Append || r.data == D::Make)) {
    cutData(files, r, index, owner, said);
  } else if (r.data == D::Append && data != nullptr && data->writable) {  // written only once opened to be
    setFileLength(*data, r.dataLength);
    syncRecordFile(*data);
  } else if (r.data == D::Make) {
    removeFile(files.data, calls);
  }
  if (r.header == H::Make) removeMade(files.header, r.headerLength);
  // The index last, its removal lasting after the others': while it stands, the next open
  // finds the database and settles the rest.
  syncDirectoryOf(calls, files.index, FileRole::Index);
  if (r.index == I::Make) {
    index.fd.close();  // the empty index the change made
    removeMade(files.index, 0);
    syncDirectoryOf(calls, files.index, FileRole::Index);
  }
  removeJournal(files, calls);
}

PendingChange pendingChange(const DatabaseFileNames& files, const RecordFile& index) {
  RecordFile& readable = const_cast<RecordFile&>(index);
  OpenJournal j = openJournal(files, readable, false);
  if (j.inUse) return {Settlement::InUse, j.file.path, {}};
  if (!j.file.missing && j.read.state != JournalState::CutShort) return {settlementOf(j.read), j.file.path, j.read.record};
  PendingChange earlier = pendingEarlierRun(files, findEarlierRun(files, index, false, false));
  if (earlier.settlement == Settlement::None && j.file.missing) {
    const std::vector<std::string> copies = copiesBeingMade(files, ownerOfDatabase(index), *index.calls);
    if (!copies.empty()) return {Settlement::TakenBack, copies.front(), {}};
  }
  if (earlier.settlement != Settlement::None || j.file.missing) return earlier;
  return {settlementOf(j.read), j.file.path, j.read.record};  // a journal cut short, which goes
}

long dataLengthAsItWas(const PendingChange& pending, long size) {
  if (pending.settlement != Settlement::TakenBack) return size;
  if (pending.record.data == ChangeRecord::Data::Make) return 0;
  if (pending.record.data == ChangeRecord::Data::Append) return std::min(size, pending.record.dataLength);
  return size;
}

namespace {

Settlement settleJournal(const DatabaseFileNames& files, OpenJournal& j, EarlierRun& earlier, RecordFile& index,
                         std::vector<std::string>& said) {
  if (j.file.missing) return Settlement::None;
  const std::string journal = lastPathPart(j.file.path);
  switch (j.read.state) {
    case JournalState::Committed:
      dropEarlierIntent(earlier);  // the run stands
      finishChange(files, j.read.record, index);
      said.push_back("a change cut short after its commit point was finished (" + journal + ")");
      return Settlement::Finished;
    case JournalState::Described: {
      std::vector<std::string> undone;
      takeBackChange(files, j.read.record, index, nullptr, TakeBack::CutShortRun, undone);
      std::string text = makesTheDatabase(j.read.record) ? "a --create cut short was taken back: the files it made are removed"
                                                         : "a change cut short before its commit point was taken back";
      for (const std::string& u : undone) text += "; " + u;
      said.push_back(text + " (" + journal + ")");
      return settlementOf(j.read);
    }
    case JournalState::CutShort:
      break;
  }
  removeJournal(files, *index.calls);  // nothing was done after it
  return Settlement::None;
}

}  // namespace

Settlement settleChange(const DatabaseFileNames& files, RecordFile& index, std::vector<std::string>& said) {
  OpenJournal j = openJournal(files, index, true);
  if (j.inUse) return Settlement::InUse;
  EarlierRun earlier = findEarlierRun(files, index, true, ofThisRelease(j));
  if (earlier.inUse) return Settlement::InUse;
  const bool copiesRemoved = removeCopiesBeingMade(files, index, said);
  removeKeptCopiesBeingMade(files, index, said);
  const Settlement settled = settleJournal(files, j, earlier, index, said);
  if (settled == Settlement::Created) return settled;
  const Settlement left = settleEarlierRun(files, earlier, index, said);
  if (left != Settlement::None) return left;
  return settled == Settlement::None && copiesRemoved ? Settlement::TakenBack : settled;
}

}  // namespace tablorix
