#include "dbfiles/database_change.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "dbfiles/change_record.h"
#include "dbfiles/database_settle.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/kept_copy.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

// The file whose mode and owner a new file of the database takes: the first there of these.
std::string modelOf(std::initializer_list<const std::string*> paths, FileCalls& calls) {
  for (const std::string* p : paths)
    if (fileExists(*p, calls)) return *p;
  return **paths.begin();
}

long backupNumberFor(const std::string& path, FileRole role, FileCalls& calls) {
  return nameStands(path, sitesOf(role).open, calls) ? nextBackupNumber(path, role, calls) : 0;
}

// A file written anew is renamed over its name: over a symbolic link it would take the link's
// place while the index is written through its link, and the database the link leads to would
// be left with the new index and the old file. Refused before anything is written.
void refuseRenamingOverALink(const std::string& path, FileRole role, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) fail(failure_code::LinkReplaced, sitesOf(role).write, path);
}

// What the change does to each file, and the numbers of the backups it makes.
ChangeRecord describe(const Database& db, const DatabaseChange& c) {
  FileCalls& calls = *db.indexFile.calls;
  const DatabaseFileNames& files = db.files;
  ChangeRecord r;
  if (c.header) {
    r.header = ChangeRecord::Header::Replace;
    r.headerBackup = backupNumberFor(files.header, FileRole::Header, calls);
  }
  if (c.data) {
    r.data = ChangeRecord::Data::Replace;
    r.dataBackup = backupNumberFor(files.data, FileRole::Data, calls);
  } else if (!c.appended.empty() || c.appendedBytes > 0) {
    const RecordFile data = openRecordFileForReading(files.data, 1, FileRole::Data, calls);
    r.data = data.missing ? ChangeRecord::Data::Make : ChangeRecord::Data::Append;
    r.dataLength = fileLength(data);
    // What the data file grows by: the records, after the gap before the first of them (a
    // record cut short made whole), which reads as code 0.
    const long at = (c.appendAt - 1) * db.fields.recordLength;
    r.appendedLength = std::max(0L, at - r.dataLength) + static_cast<long>(c.appended.size()) + c.appendedBytes;
  }
  if (c.index) {
    r.index = db.indexFile.missing ? ChangeRecord::Index::Make
              : c.wholeIndex       ? ChangeRecord::Index::Whole
                                   : ChangeRecord::Index::Entries;
    if (c.keepIndexBackup && !db.indexFile.missing) r.indexBackup = nextBackupNumber(files.index, FileRole::Index, calls);
    r.entries = *c.index;
  }
  return r;
}

// A new file beside path, to be renamed over it once committed.
RecordFile newFileBeside(const std::string& path, const std::string& like, FileRole role, FileCalls& calls) {
  NewFile made = makeNewFile(newFilePath(path), like, role, calls);
  if (made.lock == LockResult::InUse) fail(EBUSY, sitesOf(role).write, newFilePath(path));
  return std::move(made.file);
}

// The data file opened, or made, for the rows appended after its last record.
void openForAppending(Database& db, const ChangeRecord& r) {
  FileCalls& calls = *db.indexFile.calls;
  const std::string& path = db.files.data;
  db.dataFile = r.data == ChangeRecord::Data::Make ? makeFileLike(path, modelOf({&db.files.index, &db.files.header}, calls),
                                                                  FileRole::Data, calls, NameSync::ByTheCaller)
                                                   : openExistingRecordFile(path, 1, FileRole::Data, calls);
  if (db.dataFile.missing) fail(ENOENT, site::DataOpen, path);
  db.dataFile.recordLength = db.fields.recordLength;
  db.dataFile.lockPath = db.indexFile.path;
  db.dataFile.lockIdentity = db.indexFile.identity;
}

bool appends(const ChangeRecord& r) { return r.data == ChangeRecord::Data::Append || r.data == ChangeRecord::Data::Make; }

std::string backupOf(const std::string& path, long n) { return n > 0 ? backupName(path, n) : std::string(); }

// The backups, then the new header, synced, and the new data file, made empty.
// The index's copy, begun before the journal was synced (the index is written in place, which a
// link would follow), is named here with the other backups.
void writeBackupsAndNewFiles(Database& db, const ChangeRecord& r, const DatabaseChange& c, ChangeMade& made,
                             RecordFile& newData, WholeCopy* indexCopy) {
  FileCalls& calls = *db.indexFile.calls;
  const DatabaseFileNames& files = db.files;
  if (r.headerBackup > 0) keepAsBackup(files.header, r.headerBackup, FileRole::Header, calls, BackupKind::LinkWhereItCan);
  if (r.dataBackup > 0) keepAsBackup(files.data, r.dataBackup, FileRole::Data, calls, BackupKind::LinkWhereItCan);
  if (indexCopy != nullptr) indexCopy->name(backupName(files.index, r.indexBackup));
  made.headerBackup = backupOf(files.header, r.headerBackup);
  made.dataBackup = backupOf(files.data, r.dataBackup);
  made.indexBackup = backupOf(files.index, r.indexBackup);
  if (c.header) {
    RecordFile header = newFileBeside(files.header, modelOf({&files.header, &files.index}, calls), FileRole::Header, calls);
    fillSideFile(header, *c.header);
  }
  if (c.data) newData = newFileBeside(files.data, modelOf({&files.data, &files.index}, calls), FileRole::Data, calls);
  if (appends(r)) openForAppending(db, r);
}

// The rest before the commit point: the new data file synced, the rows, the index made;
// the names made as durable as the rows before the journal says they stand.
void writeRestBeforeCommit(Database& db, const ChangeRecord& r, const DatabaseChange& c, RecordFile& newData) {
  FileCalls& calls = *db.indexFile.calls;
  const DatabaseFileNames& files = db.files;
  if (c.data) syncRecordFile(newData);
  if (appends(r)) syncRecordFile(db.dataFile);
  if (r.index == ChangeRecord::Index::Make) {
    db.indexFile =
        makeFileLike(files.index, modelOf({&files.data, &files.header}, calls), FileRole::Index, calls, NameSync::ByTheCaller);
  }
  const bool namesMade = r.headerBackup > 0 || r.dataBackup > 0 || r.indexBackup > 0 || c.header || c.data ||
                         r.data == ChangeRecord::Data::Make || r.index == ChangeRecord::Index::Make;
  if (namesMade) syncDirectoryOf(calls, files.index, FileRole::Index);
}

// A change of the index alone: the journal written whole is its commit point, into the room
// kept for it where there is one, which then takes the journal's name.
void commitIndexAlone(const Database& db, const ChangeRecord& r, RecordFile* room) {
  FileCalls& calls = *db.indexFile.calls;
  const std::string path = changeRecordPath(db.files.index);
  const Text bytes = committedText(r);
  if (room == nullptr || !room->fd.isOpen()) {
    RecordFile journal = makeFileLike(path, db.files.index, FileRole::Index, calls, NameSync::Now);
    try {
      fillJournal(journal, bytes);
    } catch (const Failure&) {
      calls.unlink(path.c_str());
      throw;
    }
    return;
  }
  // The room's name, synced when it was made, tells the next open of an editing session to
  // settle (edit_settle.h), which takes into the index what the journal holds: so the rename
  // needs no sync of the directory, and a power cut that loses it ends the same.
  struct stat index {};
  if (calls.fstat(db.indexFile.fd.get(), &index) != 0) fail(errno, site::IndexOpen, db.files.index);
  if (calls.fchmod(room->fd.get(), index.st_mode & 0666) != 0) fail(errno, site::IndexWrite, room->path);
  writeFromStart(*room, bytes);
  // The room runs on past the journal: cut to the journal's length, it gives those blocks back
  // to the disk for what the index file grows by.
  setFileLength(*room, static_cast<long>(bytes.size()));
  syncRecordFile(*room);
  renameFile(room->path, path, FileRole::Index, calls);  // the commit point
  closeRecordFile(*room);
  room->path.clear();
}

}  // namespace

BegunChange::BegunChange(Database& db, const DatabaseChange& c, Entries entries)
    : db_(db), change_(c), entriesWritten_(entries == Entries::Given) {
  FileCalls& calls = *db.indexFile.calls;
  if (c.header) refuseRenamingOverALink(db.files.header, FileRole::Header, calls);
  if (c.data) refuseRenamingOverALink(db.files.data, FileRole::Data, calls);
  record_ = describe(db, c);
  // The journal lasts before anything it names is made, for the next open to take it back:
  // its description synced, then its name. The other way round a file system that journals
  // its names commits twice; this way the file's sync has taken the name along with the file's
  // blocks, and the directory's finds nothing left to write.
  journal_ = makeFileLike(changeRecordPath(db.files.index), modelOf({&db.files.index, &db.files.data, &db.files.header}, calls),
                          FileRole::Index, calls, NameSync::ByTheCaller);
  try {
    described_ = describedText(record_);
    writeFromStart(journal_, described_);
    // The index's entries given now and the old index's copy are written while the description
    // is: the file system takes them to the disk with it, and their own syncs find little left
    // to write. Until the journal's name is synced neither the trailer nor the backup's name is
    // written, and the next open removes the copy under the name it is made under.
    if (entriesWritten_) {
      writeRecordsAt(journal_, static_cast<long>(described_.size()) + 1, record_.entries);
      startWriteBack(journal_, 0, static_cast<long>(described_.size() + record_.entries.size()));
    }
    std::optional<WholeCopy> indexCopy;
    if (record_.indexBackup > 0) indexCopy.emplace(db.files.index, FileRole::Index, calls);
    // The trailer's checksum, a pass over every entry, made while those bytes are on their way.
    if (entriesWritten_) trailer_ = commitTrailer(described_, record_.entries);
    syncRecordFile(journal_);
    syncDirectoryOf(calls, journal_.path, FileRole::Index);
    writeBackupsAndNewFiles(db, record_, c, made_, newData_, indexCopy ? &*indexCopy : nullptr);
  } catch (...) {
    takeBack();
    throw;
  }
}

BegunChange::~BegunChange() {
  if (open_) takeBack();
}

void BegunChange::takeBack() noexcept {
  open_ = false;
  closeRecordFile(newData_);  // its lock would keep the take-back from removing it
  std::vector<std::string> said;  // its own work, which it knows
  try {
    takeBackChange(db_.files, record_, db_.indexFile, &db_.dataFile, TakeBack::OwnWork, said);
  } catch (...) {
    // Left to the next open, whom the journal tells what to undo; the failure told is the first.
  }
}

void BegunChange::writeData(std::string_view records) {
  try {
    checkBeforeWrite(newData_, written_ + 1, records);
    writeRecordsAt(newData_, written_ + 1, records);
    // Its bytes start on their way to the disk while the next block is made.
    startWriteBack(newData_, written_, static_cast<long>(records.size()));
    written_ += static_cast<long>(records.size());
  } catch (...) {
    takeBack();
    throw;
  }
}

void BegunChange::appendRecords(std::string_view records) {
  try {
    const long at = change_.appendAt + appended_;
    checkBeforeWrite(db_.dataFile, at, records);
    writeRecordsAt(db_.dataFile, at, records);
    // Its bytes start on their way to the disk while the next block is made.
    startWriteBack(db_.dataFile, recordOffset(db_.dataFile, at), static_cast<long>(records.size()));
    appended_ += static_cast<long>(records.size()) / db_.fields.recordLength;
  } catch (...) {
    takeBack();
    throw;
  }
}

ChangeMade BegunChange::commit(std::string_view index) {
  try {
    if (change_.index && !db_.indexFile.missing) checkBeforeWrite(db_.indexFile, 1, index);
    writeRestBeforeCommit(db_, record_, change_, newData_);
    const long entriesAt = static_cast<long>(described_.size()) + 1;
    if (!entriesWritten_) {
      record_.entries = Text(index);
      writeRecordsAt(journal_, entriesAt, record_.entries);
    }
    if (trailer_.empty()) trailer_ = commitTrailer(described_, record_.entries);
    writeRecordsAt(journal_, entriesAt + static_cast<long>(record_.entries.size()), trailer_);
    syncRecordFile(journal_);  // the commit point
  } catch (...) {
    takeBack();
    throw;
  }
  open_ = false;
  closeRecordFile(newData_);
  try {
    finishChange(db_.files, record_, db_.indexFile);
  } catch (const Failure& f) {
    made_.afterCommit = f;
  }
  if (change_.index && index == db_.index.entries) db_.index.fileEndPos = db_.index.endPos;
  return made_;
}

ChangeMade commitChange(Database& db, const DatabaseChange& c, RecordFile* room) {
  const bool indexMade = c.index && db.indexFile.missing;
  const bool indexBackup = c.keepIndexBackup && !db.indexFile.missing;
  if (c.header || c.data || !c.appended.empty() || indexMade || indexBackup) {
    BegunChange begun(db, c, BegunChange::Entries::Given);
    if (c.data) begun.writeData(*c.data);
    if (!c.appended.empty() && !c.data) begun.appendRecords(c.appended);
    return begun.commit(c.index.value_or(std::string_view()));
  }
  if (c.index) checkBeforeWrite(db.indexFile, 1, *c.index);
  const ChangeRecord r = describe(db, c);
  commitIndexAlone(db, r, room);
  try {
    finishChange(db.files, r, db.indexFile);
  } catch (const Failure& f) {
    ChangeMade made;
    made.afterCommit = f;
    return made;
  }
  if (c.index && *c.index == db.index.entries) db.index.fileEndPos = db.index.endPos;
  return {};
}

void rewriteIndex(Database& db, RecordFile* room) {
  if (!db.index.changed) return;
  DatabaseChange change;
  change.index = db.index.entries;
  const ChangeMade made = commitChange(db, change, room);
  if (made.afterCommit) throw *made.afterCommit;
}

}  // namespace tablorix
