#include "dbfiles/database_change.h"

#include <sys/stat.h>

#include <cerrno>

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
  } else if (!c.appended.empty()) {
    const RecordFile data = openRecordFileForReading(files.data, 1, FileRole::Data, calls);
    r.data = data.missing ? ChangeRecord::Data::Make : ChangeRecord::Data::Append;
    r.dataLength = fileLength(data);
    // What the data file grows by: the records, after the gap before the first of them (a
    // record cut short made whole), which reads as code 0.
    const long at = (c.appendAt - 1) * db.fields.recordLength;
    r.appendedLength = std::max(0L, at - r.dataLength) + static_cast<long>(c.appended.size());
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

// A new file beside path holding bytes, synced, to be renamed over it once committed.
void writeNewFile(const std::string& path, const std::string& like, FileRole role, std::string_view bytes,
                  FileCalls& calls) {
  NewFile made = makeNewFile(newFilePath(path), like, role, calls);
  if (made.lock == LockResult::InUse) fail(EBUSY, sitesOf(role).write, newFilePath(path));
  fillSideFile(made.file, bytes);
}

// The rows appended after the data file's last record, synced.
void appendRecords(Database& db, const ChangeRecord& r, const DatabaseChange& c) {
  FileCalls& calls = *db.indexFile.calls;
  const std::string& path = db.files.data;
  db.dataFile = r.data == ChangeRecord::Data::Make ? makeFileLike(path, modelOf({&db.files.index, &db.files.header}, calls),
                                                                  FileRole::Data, calls, NameSync::ByTheCaller)
                                                   : openExistingRecordFile(path, 1, FileRole::Data, calls);
  if (db.dataFile.missing) fail(ENOENT, site::DataOpen, path);
  db.dataFile.recordLength = db.fields.recordLength;
  db.dataFile.lockPath = db.indexFile.path;
  db.dataFile.lockIdentity = db.indexFile.identity;
  checkBeforeWrite(db.dataFile, c.appendAt, c.appended);
  writeRecordsAt(db.dataFile, c.appendAt, c.appended);
  syncRecordFile(db.dataFile);
}

std::string backupOf(const std::string& path, long n) { return n > 0 ? backupName(path, n) : std::string(); }

// Before the commit point: the backups, the new files, the rows; everything synced.
void writeBeforeCommit(Database& db, const ChangeRecord& r, const DatabaseChange& c, ChangeMade& made) {
  FileCalls& calls = *db.indexFile.calls;
  const DatabaseFileNames& files = db.files;
  if (r.headerBackup > 0) keepAsBackup(files.header, r.headerBackup, FileRole::Header, calls, BackupKind::LinkWhereItCan);
  if (r.dataBackup > 0) keepAsBackup(files.data, r.dataBackup, FileRole::Data, calls, BackupKind::LinkWhereItCan);
  // The index is written in place, which a link would follow.
  if (r.indexBackup > 0) keepAsBackup(files.index, r.indexBackup, FileRole::Index, calls, BackupKind::Copy);
  made.headerBackup = backupOf(files.header, r.headerBackup);
  made.dataBackup = backupOf(files.data, r.dataBackup);
  made.indexBackup = backupOf(files.index, r.indexBackup);
  if (c.header) writeNewFile(files.header, modelOf({&files.header, &files.index}, calls), FileRole::Header, *c.header, calls);
  if (c.data) writeNewFile(files.data, modelOf({&files.data, &files.index}, calls), FileRole::Data, *c.data, calls);
  if (!c.appended.empty() && !c.data) appendRecords(db, r, c);
  if (r.index == ChangeRecord::Index::Make) {
    db.indexFile =
        makeFileLike(files.index, modelOf({&files.data, &files.header}, calls), FileRole::Index, calls, NameSync::ByTheCaller);
  }
  // The names made are as durable as the rows before the journal says they stand.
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

ChangeMade commitChange(Database& db, const DatabaseChange& c, RecordFile* room) {
  FileCalls& calls = *db.indexFile.calls;
  if (c.header) refuseRenamingOverALink(db.files.header, FileRole::Header, calls);
  if (c.data) refuseRenamingOverALink(db.files.data, FileRole::Data, calls);
  ChangeRecord r = describe(db, c);
  ChangeMade made;
  if (c.index && !db.indexFile.missing) checkBeforeWrite(db.indexFile, 1, *c.index);
  const bool indexAlone = r.header == ChangeRecord::Header::Stays && r.data == ChangeRecord::Data::Stays &&
                          r.index != ChangeRecord::Index::Make && r.indexBackup == 0;
  if (indexAlone) {
    commitIndexAlone(db, r, room);
  } else {
    // The journal lasts before anything it names is made, for the next open to take it back.
    const std::string path = changeRecordPath(db.files.index);
    RecordFile journal = makeFileLike(path, modelOf({&db.files.index, &db.files.data, &db.files.header}, calls),
                                      FileRole::Index, calls, NameSync::Now);
    try {
      const Text described = describedText(r);
      fillJournal(journal, described);
      writeBeforeCommit(db, r, c, made);
      const long entriesAt = static_cast<long>(described.size()) + 1;
      writeRecordsAt(journal, entriesAt, r.entries);
      writeRecordsAt(journal, entriesAt + static_cast<long>(r.entries.size()), commitTrailer(described, r.entries));
      syncRecordFile(journal);  // the commit point
    } catch (const Failure&) {
      std::vector<std::string> said;  // its own work, which it knows
      try {
        takeBackChange(db.files, r, db.indexFile, &db.dataFile, TakeBack::OwnWork, said);
      } catch (const Failure&) {
        // Left to the next open, whom the journal tells what to undo; the failure told is the first.
      }
      throw;
    }
  }
  try {
    finishChange(db.files, r, db.indexFile);
  } catch (const Failure& f) {
    made.afterCommit = f;
  }
  if (c.index && *c.index == db.index.entries) db.index.fileEndPos = db.index.endPos;
  return made;
}

void rewriteIndex(Database& db, RecordFile* room) {
  if (!db.index.changed) return;
  DatabaseChange change;
  change.index = db.index.entries;
  const ChangeMade made = commitChange(db, change, room);
  if (made.afterCommit) throw *made.afterCommit;
}

}  // namespace tablorix
