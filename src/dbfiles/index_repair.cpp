#include "dbfiles/index_repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dbfiles/checked_open.h"
#include "dbfiles/cut_short_run.h"
#include "dbfiles/database_create.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_journal.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

// The largest index that still loads: its end marker among the first 4000 records.
constexpr int kMaxRecords = kIndexLoadLimit - 1;

struct DatabasePaths {
  std::string header, index, data;
  DatabasePaths(const std::string& name, FileCalls& calls)
      : header(databaseFile(name, ".HDR", calls)),
        index(databaseFile(name, ".INX", calls)),
        data(databaseFile(name, ".DTA", calls)) {}
};

// The file whose mode and owner a new file in place of path takes: the one it replaces, else
// another file of the database.
std::string modelFor(const std::string& path, const DatabasePaths& paths, FileCalls& calls) {
  for (const std::string* p : {&path, &paths.data, &paths.index})
    if (fileExists(*p, calls)) return *p;
  return paths.header;
}

// The index of a file: the entries up to its end marker, a marker cut short completed with
// blanks; without an end marker, its whole entries (4000 at most) and a new marker; a new index
// of only the end marker for a missing file. What follows the entries goes into tail.
IndexTable indexOfFile(RecordFile& f, const FieldTable& fields, IndexLayout layout, long fileBytes, IndexTail& tail,
                       long& tailBytes) {
  IndexTable t = makeIndexTable(fields.count, layout);
  LoadSteps progress;  // told to no one
  if (f.missing) {
    t.entries = newIndexEndMarker(fields.count, layout);
    t.endPos = 1;
    return t;
  }
  if (loadIndexTable(f, t, progress) == IndexLoad::Complete) {
    const long used = static_cast<long>(t.endPos) * t.entryLength;
    tail = fileBytes < used ? IndexTail::MarkerCutShort : fileBytes > used ? IndexTail::BytesAfter : IndexTail::Sound;
    tailBytes = std::abs(fileBytes - used);
    if (fileBytes < used) std::fill(t.entries.begin() + fileBytes, t.entries.end(), ' ');
    return t;
  }
  tail = IndexTail::NoEndMarker;
  const long whole = std::min<long>(fileBytes / t.entryLength, kIndexLoadLimit);
  t.entries = readRecordsAt(f, 1, whole) + newIndexEndMarker(fields.count, layout);
  t.endPos = static_cast<int>(whole) + 1;
  return t;
}

// What a rebuild works from, read under the lock it keeps until the new files are in place.
struct OldDatabase {
  RecordFile indexFile;
  FieldTable fields;
  IndexLayout layout = IndexLayout::Decimal;
  std::optional<MappedFile> data;
  Text indexBytes;  // the index file as it stands, as far as a mended index could reach
  IndexTable index;
  IndexTail tail = IndexTail::Sound;
  long tailBytes = 0;
  bool finishedFirst = false;  // a rewrite or a rebuild cut short was finished first
};

// Opens the index and takes the lock; what a run cut short left is settled first, as the editor
// would: a rewrite's journal is applied, since the rebuilt index must not be overwritten by it at
// the next open, and half an import is taken off again, never taken in.
RebuildRefusal lockIndex(const DatabasePaths& paths, OldDatabase& old, FileCalls& calls) {
  old.indexFile = openRecordFileForReading(paths.index, 0, FileRole::Index, calls);
  if (lockDatabase(old.indexFile, LockKind::Exclusive) == LockResult::InUse) return RebuildRefusal::InUse;
  const CutShortRun settled = settleCutShortRun({paths.header, paths.index, paths.data}, old.indexFile);
  if (settled == CutShortRun::InUse) return RebuildRefusal::InUse;
  if (settled != CutShortRun::None) old.finishedFirst = true;
  return RebuildRefusal::None;
}

RebuildRefusal readOldDatabase(const std::string& name, const DatabasePaths& paths, OldDatabase& old, FileCalls& calls) {
  if (const RebuildRefusal r = lockIndex(paths, old, calls); r != RebuildRefusal::None) return r;
  if (hasStoppedPack(name, calls)) {  // what a pack left is finished first, and the lock taken on its index
    finishStoppedPack(name, calls);
    old.finishedFirst = true;
    if (const RebuildRefusal r = lockIndex(paths, old, calls); r != RebuildRefusal::None) return r;
  }
  old.fields = readFieldTable(paths.header, calls);
  if (!hasAcceptedFieldCount(old.fields)) return RebuildRefusal::FieldCount;
  if (firstBadWidth(old.fields)) return RebuildRefusal::FieldWidth;
  // The layout of a record 1 that is there; an empty index says nothing of its layout.
  const long indexLength = fileLength(old.indexFile);
  if (indexLength >= indexEntryLength(old.fields.count, IndexLayout::Decimal))
    old.layout = probeIndexLayout(old.indexFile, old.fields.count, IndexLayout::Decimal);
  old.indexFile.recordLength = indexEntryLength(old.fields.count, old.layout);
  old.indexBytes = readWholeFile(old.indexFile, (kIndexLoadLimit + 1L) * old.indexFile.recordLength + 1);
  // Its length once its records are known: end-of-file marks after them are no bytes after it.
  old.index = indexOfFile(old.indexFile, old.fields, old.layout, fileLength(old.indexFile), old.tail, old.tailBytes);
  old.data.emplace(openRecordFileForReading(paths.data, old.fields.recordLength, FileRole::Data, calls));
  return RebuildRefusal::None;
}

// The files a rebuild makes before the new ones are in place, removed again when it fails.
struct MadeFiles {
  FileCalls& calls;
  std::vector<std::string> paths;
  void removeAll() {
    for (const std::string& p : paths) calls.unlink(p.c_str());
    paths.clear();
  }
};

// A new file beside path, holding bytes, synced; InUse when another run is making it.
RebuildRefusal writeSideFile(const std::string& path, const DatabasePaths& paths, FileRole role, const Text& bytes,
                             MadeFiles& made, std::optional<NewFile>& out) {
  out.emplace(makeNewFile(sideFilePath(path), modelFor(path, paths, made.calls), role, made.calls));
  if (out->lock == LockResult::InUse) return RebuildRefusal::InUse;
  made.paths.push_back(sideFilePath(path));
  fillSideFile(out->file, bytes);
  return RebuildRefusal::None;
}

// The backup of a database file about to be replaced; none for a missing one.
std::string backUp(const std::string& path, FileRole role, MadeFiles& made) {
  if (!nameStands(path, sitesOf(role).open, made.calls)) return {};
  std::string backup = keepAsBackup(path, role, made.calls);
  made.paths.push_back(backup);
  return backup;
}

// The new contents of the database's files; nothing for a file that stays as it is.
struct NewContents {
  std::optional<Text> index, data;
};

// Puts the new files in place of the old ones. One file takes the place of another by one
// rename, the moment the new state begins. Two cannot change places at once: the new index
// under its packed name marks the moment from which both are complete, and whoever opens the
// database next finishes the job.
RebuildRefusal replaceFiles(const std::string& name, const DatabasePaths& paths, const NewContents& contents,
                            RebuildResult& result, FileCalls& calls) {
  const bool both = contents.index && contents.data;
  MadeFiles made{calls, {}};
  try {
    std::optional<NewFile> newData, newIndex;
    if ((contents.data &&
         writeSideFile(paths.data, paths, FileRole::Data, *contents.data, made, newData) != RebuildRefusal::None) ||
        (contents.index &&
         writeSideFile(paths.index, paths, FileRole::Index, *contents.index, made, newIndex) != RebuildRefusal::None)) {
      made.removeAll();
      return RebuildRefusal::InUse;
    }
    if (contents.data) result.dataBackup = backUp(paths.data, FileRole::Data, made);
    if (contents.index) result.indexBackup = backUp(paths.index, FileRole::Index, made);
    if (both) renameFile(sideFilePath(paths.index), packedIndexPath(paths.index), FileRole::Index, calls);
    else if (contents.index) renameFile(sideFilePath(paths.index), paths.index, FileRole::Index, calls);
    else renameFile(sideFilePath(paths.data), paths.data, FileRole::Data, calls);
  } catch (const Failure&) {
    made.removeAll();
    throw;
  }
  try {
    syncDirectoryOf(calls, paths.index, FileRole::Index);
    if (both) finishStoppedPack(name, calls);
  } catch (const Failure& f) {
    if (!both) throw;
    result.unfinished = f;
  }
  return RebuildRefusal::None;
}

// The data file with the last record cut short padded with code 0, as it reads.
Text paddedData(const FieldTable& fields, std::string_view data, const DataRecords& records, long& paddedBytes) {
  paddedBytes = fields.recordLength - records.partialBytes();
  Text padded(data);
  padded.resize(padded.size() + static_cast<size_t>(paddedBytes), '\0');
  return padded;
}

int liveEntries(const IndexTable& t) {
  int live = 0;
  for (int p = 1; p < t.endPos; ++p) live += isDeleted(entryAt(t, p)) ? 0 : 1;
  return live;
}

RebuildResult resultOf(const OldDatabase& old, const IndexTable& index) {
  RebuildResult r;
  r.finishedFirst = old.finishedFirst;
  r.layout = old.layout;
  r.indexMissing = old.indexFile.missing;
  r.entries = index.endPos - 1;
  r.live = liveEntries(index);
  return r;
}

// The live records of the mended index in its order, numbered 1 on: the data file and index of
// a pack, the index ending in the mended one's end marker.
struct Packed {
  Text data;
  IndexTable index;
};
Packed packedFiles(const FieldTable& fields, const IndexTable& mended, DataRecords& records) {
  Packed packed{{}, makeIndexTable(fields.count, mended.layout)};
  for (int p = 1; p < mended.endPos; ++p) {
    const std::string_view e = entryAt(mended, p);
    if (isDeleted(e)) continue;
    packed.data += records.at(entryRecordNumber(mended, e));
    ++packed.index.endPos;
    packed.index.entries += Text(e.substr(0, static_cast<size_t>(mended.keyLength)));
    packed.index.entries += entryNumberPart(packed.index, packed.index.endPos);
  }
  packed.index.entries += entryAt(mended, mended.endPos);
  ++packed.index.endPos;
  packed.index.fileEndPos = packed.index.endPos;
  return packed;
}

}  // namespace

std::string sideFilePath(const std::string& path) { return path + ".NEW"; }
std::string packedIndexPath(const std::string& indexPath) { return indexPath + ".PACKED"; }

void keyTextsOf(const FieldTable& fields, std::string_view record, WorkingTexts& texts) {
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    const size_t start = std::min(record.size(), static_cast<size_t>(f.start - 1));
    Text& t = texts[static_cast<size_t>(i)];
    t.assign(record.substr(start, static_cast<size_t>(std::min(2, f.width))));
    t.resize(static_cast<size_t>(std::min(2, f.width)), '\0');  // past the end of the file
  }
}

RebuildResult repairDatabase(const std::string& name, FileCalls& calls) {
  const DatabasePaths paths(name, calls);
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, paths, old, calls); refusal != RebuildRefusal::None)
    return {refusal};
  DataRecords records(old.fields, old.data->bytes());
  if (records.count() > kMaxRecords) return {RebuildRefusal::TooManyRecords, records.count()};
  const IndexAudit audit = auditIndex(old.fields, old.index, records);
  const IndexTable mended = mendedIndex(old.fields, old.index, records, audit);
  RebuildResult result = resultOf(old, mended);
  result.leftOut = static_cast<int>(std::count_if(audit.faults.begin(), audit.faults.end(),
                                                  [](const EntryAudit& a) { return namesNoRecord(a.fault); }));
  result.mended = static_cast<int>(audit.faults.size()) - result.leftOut;
  result.kept = old.index.endPos - 1 - result.leftOut;
  result.added = static_cast<int>(audit.unnamed.size());
  result.tail = old.tail;
  result.tailBytes = old.tailBytes;
  NewContents contents;
  if (mended.entries != old.indexBytes || old.indexFile.missing) contents.index = mended.entries;
  if (records.partialBytes() > 0) contents.data = paddedData(old.fields, old.data->bytes(), records, result.paddedBytes);
  result.changed = contents.index || contents.data;
  if (result.changed) result.refusal = replaceFiles(name, paths, contents, result, calls);
  return result;
}

RebuildResult packDatabase(const std::string& name, FileCalls& calls) {
  const DatabasePaths paths(name, calls);
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, paths, old, calls); refusal != RebuildRefusal::None)
    return {refusal};
  DataRecords records(old.fields, old.data->bytes());
  const IndexTable mended = mendedIndex(old.fields, old.index, records, auditIndex(old.fields, old.index, records));
  const Packed packed = packedFiles(old.fields, mended, records);
  if (packed.index.endPos - 1 > kMaxRecords) return {RebuildRefusal::TooManyRecords, packed.index.endPos - 1};
  RebuildResult result = resultOf(old, packed.index);
  result.dropped = records.count() - result.entries;
  NewContents contents;
  // An index written anew ends in a new end marker, which the layout probe reads right even
  // when it is all there is.
  if (packed.index.entries != old.indexBytes || old.indexFile.missing)
    contents.index = packed.index.entries.substr(0, static_cast<size_t>(result.entries * packed.index.entryLength)) +
                     newIndexEndMarker(old.fields.count, old.layout);
  if (packed.data != old.data->bytes()) contents.data = packed.data;
  result.changed = contents.index || contents.data;
  if (result.changed) result.refusal = replaceFiles(name, paths, contents, result, calls);
  return result;
}

namespace {

// Whether a file a rebuild left may be taken as the program's own: a plain file of the user
// running the program, root, or the owner of the database's index or data file (whose owner
// the rebuild's files take).
bool leftByARebuild(const struct stat& left, const DatabasePaths& paths, FileCalls& calls) {
  if (!S_ISREG(left.st_mode)) return false;
  bool anyFile = false;
  for (const std::string* p : {&paths.index, &paths.data}) {
    struct stat st {};
    if (calls.stat(p->c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      fail(errno, sitesOf(p == &paths.index ? FileRole::Index : FileRole::Data).open, *p);
    }
    anyFile = true;
    if (trustedOwner(left.st_uid, st.st_uid)) return true;
  }
  return !anyFile && trustedOwner(left.st_uid, geteuid());
}

// Whether the packed index names every record of the data file in place once, each as it
// stands: then the data file is the rebuild's own.
bool packedIndexFits(const DatabasePaths& paths, const std::string& packed, FileCalls& calls) {
  const FieldTable fields = readFieldTable(paths.header, calls);
  if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields)) return false;
  RecordFile indexFile = openRecordFileForReading(packed, 0, FileRole::Index, calls);
  IndexTable index = makeIndexTable(fields.count, probeIndexLayout(indexFile, fields.count, IndexLayout::Decimal));
  LoadSteps progress;  // told to no one
  if (loadIndexTable(indexFile, index, progress) != IndexLoad::Complete) return false;
  const MappedFile data(openRecordFileForReading(paths.data, fields.recordLength, FileRole::Data, calls));
  DataRecords records(fields, data.bytes());
  const IndexAudit audit = auditIndex(fields, index, records);
  return audit.faults.empty() && audit.unnamed.empty() && records.partialBytes() == 0;
}

}  // namespace

bool hasStoppedPack(const std::string& name, FileCalls& calls) {
  const std::string packed = packedIndexPath(databaseFile(name, ".INX", calls));
  struct stat st {};
  if (calls.lstat(packed.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    fail(errno, site::IndexOpen, packed);
  }
  if (!leftByARebuild(st, DatabasePaths(name, calls), calls)) fail(failure_code::ForeignPack, site::IndexOpen, packed);
  return true;
}

void finishStoppedPack(const std::string& name, FileCalls& calls) {
  if (!hasStoppedPack(name, calls)) return;
  const DatabasePaths paths(name, calls);
  const std::string packed = packedIndexPath(paths.index), newData = sideFilePath(paths.data);
  struct stat left {};
  const bool present = calls.lstat(newData.c_str(), &left) == 0;
  if (!present && errno != ENOENT) fail(errno, site::DataOpen, newData);  // a failing look is no missing file
  if (present && leftByARebuild(left, paths, calls)) {
    renameFile(newData, paths.data, FileRole::Data, calls);
    syncDirectoryOf(calls, paths.data, FileRole::Data);  // in place before the index that names it
  } else if (!packedIndexFits(paths, packed, calls)) {
    if (present) fail(failure_code::ForeignPack, site::IndexOpen, newData);
    // The rebuild's data file is gone: the old files stand as they were, and its index is kept.
    keepAsBackup(packed, FileRole::Index, calls);
    if (calls.unlink(packed.c_str()) != 0) fail(errno, site::IndexWrite, packed);
    syncDirectoryOf(calls, packed, FileRole::Index);
    return;
  }
  renameFile(packed, paths.index, FileRole::Index, calls);
  syncDirectoryOf(calls, paths.index, FileRole::Index);
}

}  // namespace tablorix
