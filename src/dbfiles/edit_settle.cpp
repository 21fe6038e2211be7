#include "dbfiles/edit_settle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/database_change.h"
#include "dbfiles/database_settle.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_room.h"

namespace tablorix {

namespace {

// The room, when it is a plain file of the database's owner, or root's, or the user's: the
// program's own, which the settle may take.
bool ownRoomStands(const DatabaseFileNames& files, const RecordFile& index) {
  if (!index.fd.isOpen()) return false;
  struct stat st {};
  const std::string path = indexRoomPath(files.index);
  if (index.calls->lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    fail(errno, site::IndexOpen, path);
  }
  return S_ISREG(st.st_mode) && trustedOwner(st.st_uid, ownerOfDatabase(index));
}

void removeRoom(const DatabaseFileNames& files, FileCalls& calls) {
  const std::string path = indexRoomPath(files.index);
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::IndexWrite, path);
}

// The highest record number an entry names; entries whose number cannot be read name none.
long highestNamed(const IndexTable& t) {
  long highest = 0;
  for (int p = 1; p < t.endPos; ++p) {
    try {
      highest = std::max<long>(highest, entryRecordNumber(t, entryAt(t, p)));
    } catch (const Failure&) {
    }
  }
  return highest;
}

// What the session wrote that its index does not hold yet: of the audit's findings only those
// the editor's own writes make (a record written back, a deleted fill, an added record past
// every record named); the others were there before it and are --repair's.
struct SessionWork {
  IndexAudit audit;
  int added = 0, deleted = 0, rewritten = 0;
};
SessionWork sessionWork(const IndexAudit& all, DataRecords& data, long highest) {
  SessionWork w;
  w.audit.records = all.records;
  for (const EntryAudit& a : all.faults) {
    if (a.fault == EntryFault::StaleKey) ++w.rewritten;
    else if (a.fault == EntryFault::LiveOverDeleted) ++w.deleted;
    else continue;
    w.audit.faults.push_back(a);
  }
  for (const long n : all.unnamed) {
    if (n <= highest || recordState(data.at(n)) == RecordState::Unwritten) continue;
    w.audit.unnamed.push_back(n);
    ++w.added;
  }
  return w;
}

// The sentence for what was taken into the index.
std::string takenIn(const SessionWork& w) {
  std::vector<std::string> parts;
  if (w.added > 0) parts.push_back(counted(w.added, "added record", "added records"));
  if (w.rewritten > 0) parts.push_back(counted(w.rewritten, "record written back", "records written back"));
  if (w.deleted > 0) parts.push_back(counted(w.deleted, "deletion", "deletions"));
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return "an editing session cut short: " + text + " taken into the index";
}

}  // namespace

bool editingCutShort(const DatabaseFileNames& files, const RecordFile& indexFile) {
  return ownRoomStands(files, indexFile);
}

void settleCutShortEditing(Database& db, IndexLayout layout, std::vector<std::string>& said) {
  if (!ownRoomStands(db.files, db.indexFile)) return;
  FileCalls& calls = *db.indexFile.calls;
  const FieldTable fields = readFieldTable(db.files.header, calls);
  // A database the load refuses keeps the room, and what it tells, until it is mended.
  if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields) || fields.recordLength <= 0) return;
  IndexTable t = makeIndexTable(fields.count, probeIndexLayout(db.indexFile, fields.count, layout));
  struct NoOne final : IndexLoadProgress {
    void entriesRead(int) override {}
  } progress;
  if (loadIndexTable(db.indexFile, t, progress) != IndexLoad::Complete) return;
  RecordFile dataFile = openExistingRecordFile(db.files.data, fields.recordLength, FileRole::Data, calls);
  const long highest = highestNamed(t);
  std::optional<DataRecords> data;
  if (!dataFile.missing) data.emplace(fields, dataFile);
  // Part of an added record, past every record named: never whole, so never reported added.
  if (data && data->partialBytes() > 0 && data->count() > highest) {
    setFileLength(dataFile, (data->count() - 1) * fields.recordLength);
    syncRecordFile(dataFile);
    said.push_back(lastPathPart(db.files.data) + ": the " + counted(data->partialBytes(), "byte") +
                   " of a record being added when an editing session was cut short are cut off");
    data.emplace(fields, dataFile);
  }
  DataRecords none(fields, std::string_view());
  DataRecords& records = data ? *data : none;
  const SessionWork work = sessionWork(auditIndex(fields, t, records), records, highest);
  // A deleted fill torn in two is made whole, as the deletion wrote it.
  const Text fill(static_cast<size_t>(fields.recordLength), kDeletedMarker);
  for (const EntryAudit& a : work.audit.faults)
    if (a.fault == EntryFault::LiveOverDeleted && records.at(a.record) != fill) {
      writeRecordAt(dataFile, a.record, fill);
      syncRecordFile(dataFile);
    }
  if (work.audit.faults.empty() && work.audit.unnamed.empty()) {
    removeRoom(db.files, calls);
    return;
  }
  // The rewrite of the database's index, the database's own tables left as they were.
  struct Kept {
    Database& db;
    FieldTable fields;
    IndexTable index;
    ~Kept() {
      db.fields = std::move(fields);
      db.index = std::move(index);
    }
  } kept{db, std::exchange(db.fields, fields), std::move(db.index)};
  db.index = mendedIndex(fields, t, records, work.audit);
  db.index.fileEndPos = t.endPos;
  db.index.changed = true;
  RecordFile room = openExistingRecordFile(indexRoomPath(db.files.index), 1, FileRole::Index, calls);
  rewriteIndex(db, &room);
  said.push_back(takenIn(work));
}

}  // namespace tablorix
