#include "dbfiles/index_repair.h"

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/cut_short_run.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_create.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

// The largest index that still loads: its end marker among the first 4000 records.
constexpr int kMaxRecords = kIndexLoadLimit - 1;

struct DatabasePaths {
  std::string header, index, data;
  explicit DatabasePaths(const std::string& name)
      : header(databaseFile(name, ".HDR")), index(databaseFile(name, ".INX")), data(databaseFile(name, ".DTA")) {}
};

// What a rebuild works from, read under the lock it keeps until the new files are in place.
struct OldDatabase {
  RecordFile indexFile;
  SideFile newIndex;
  FieldTable fields;
  IndexLayout layout = IndexLayout::Decimal;
  std::optional<MappedFile> data;
  std::vector<KeptRecord> kept;
};

RebuildRefusal readOldDatabase(const std::string& name, const DatabasePaths& paths, OldDatabase& old, FileCalls& calls) {
  old.indexFile = openRecordFileForReading(paths.index, 0, FileRole::Index, calls);
  if (lockDatabase(old.indexFile, LockKind::Exclusive) == LockResult::InUse) return RebuildRefusal::InUse;
  if (hasStoppedPack(name)) {  // what a pack left is finished first, and the lock taken on its index
    finishStoppedPack(name, calls);
    old.indexFile = openRecordFileForReading(paths.index, 0, FileRole::Index, calls);
    if (lockDatabase(old.indexFile, LockKind::Exclusive) == LockResult::InUse) return RebuildRefusal::InUse;
  }
  // Never a rebuild from half an import: what a run cut short left is settled first.
  if (settleCutShortRun({paths.header, paths.index, paths.data}, old.indexFile) == CutShortRun::InUse)
    return RebuildRefusal::InUse;
  old.newIndex = openSideFile(sideFilePath(paths.index), FileRole::Index, calls);
  if (old.newIndex.lock == LockResult::InUse) return RebuildRefusal::InUse;
  old.fields = readFieldTable(paths.header);
  if (!hasAcceptedFieldCount(old.fields)) return RebuildRefusal::FieldCount;
  if (firstBadWidth(old.fields)) return RebuildRefusal::FieldWidth;
  // The layout of a record 1 that is there; an empty index says nothing of its layout.
  const int decimalLength = indexEntryLength(old.fields.count, IndexLayout::Decimal);
  if (fileLength(old.indexFile) >= decimalLength)
    old.layout = probeIndexLayout(old.indexFile, old.fields.count, IndexLayout::Decimal);
  old.data.emplace(openRecordFileForReading(paths.data, old.fields.recordLength, FileRole::Data, calls));
  old.kept = recordsToKeep(old.fields, old.data->bytes());
  if (old.kept.size() > static_cast<size_t>(kMaxRecords)) return RebuildRefusal::TooManyRecords;
  return RebuildRefusal::None;
}

RebuildResult resultOf(const OldDatabase& old, long dropped) {
  RebuildResult r;
  r.kept = static_cast<int>(old.kept.size());
  r.dropped = dropped;
  r.layout = old.layout;
  r.indexBackedUp = !old.indexFile.missing;
  return r;
}

}  // namespace

std::string sideFilePath(const std::string& path) { return path + ".NEW"; }
std::string backupFilePath(const std::string& path) { return path + ".BAK"; }
std::string packedIndexPath(const std::string& indexPath) { return indexPath + ".PACKED"; }

std::vector<KeptRecord> recordsToKeep(const FieldTable& fields, std::string_view data) {
  const size_t length = static_cast<size_t>(fields.recordLength);
  std::vector<KeptRecord> kept;
  int n = 0;
  for (size_t at = 0; at < data.size(); at += length) {
    ++n;
    const std::string_view record = data.substr(at, length);
    if (!isDeletedRecord(record) && !isUnwrittenRecord(record)) kept.push_back({n, record});
  }
  return kept;
}

void keyTextsOf(const FieldTable& fields, std::string_view record, WorkingTexts& texts) {
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    const size_t start = std::min(record.size(), static_cast<size_t>(f.start - 1));
    Text& t = texts[static_cast<size_t>(i)];
    t.assign(record.substr(start, static_cast<size_t>(std::min(2, f.width))));
    t.resize(static_cast<size_t>(std::min(2, f.width)), '\0');  // past the end of the file
  }
}

Text rebuiltIndexFile(const FieldTable& fields, const std::vector<KeptRecord>& records, IndexLayout layout) {
  IndexTable t = makeIndexTable(fields.count, layout);
  t.entries = newIndexEndMarker(fields.count, layout);
  t.endPos = 1;
  WorkingTexts texts;
  for (const KeptRecord& k : records) {
    const int position = appendIndexEntry(t, k.number);
    if (position == 0) break;
    keyTextsOf(fields, k.record, texts);
    setEntryKeys(t, position, fields, texts);
  }
  return t.entries;
}

RebuildResult repairDatabase(const std::string& name, FileCalls& calls) {
  const DatabasePaths paths(name);
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, paths, old, calls); refusal != RebuildRefusal::None)
    return {refusal};
  fillSideFile(old.newIndex.file, rebuiltIndexFile(old.fields, old.kept, old.layout));
  if (!old.indexFile.missing) keepBackup(paths.index, backupFilePath(paths.index), FileRole::Index, calls);
  renameFile(old.newIndex.file.path, paths.index, FileRole::Index, calls);
  syncDirectoryOf(calls, paths.index, FileRole::Index);
  return resultOf(old, 0);
}

RebuildResult packDatabase(const std::string& name, FileCalls& calls) {
  const DatabasePaths paths(name);
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, paths, old, calls); refusal != RebuildRefusal::None)
    return {refusal};
  SideFile newData = openSideFile(sideFilePath(paths.data), FileRole::Data, calls);
  if (newData.lock == LockResult::InUse) return {RebuildRefusal::InUse};
  const size_t length = static_cast<size_t>(old.fields.recordLength);
  const long oldRecords = static_cast<long>((old.data->bytes().size() + length - 1) / length);
  Text packed;
  packed.reserve(old.kept.size() * length);
  for (size_t i = 0; i < old.kept.size(); ++i) {
    packed += old.kept[i].record;
    packed.resize((i + 1) * length, '\0');  // a last partial record as it reads
    old.kept[i].number = static_cast<int>(i) + 1;
  }
  fillSideFile(newData.file, packed);
  fillSideFile(old.newIndex.file, rebuiltIndexFile(old.fields, old.kept, old.layout));
  if (fileExists(paths.data)) keepBackup(paths.data, backupFilePath(paths.data), FileRole::Data, calls);
  if (!old.indexFile.missing) keepBackup(paths.index, backupFilePath(paths.index), FileRole::Index, calls);
  // The two files cannot change places at once: the new index under its packed name marks the
  // moment from which both are complete, and whoever opens the database next finishes the job.
  renameFile(old.newIndex.file.path, packedIndexPath(paths.index), FileRole::Index, calls);
  syncDirectoryOf(calls, paths.index, FileRole::Index);
  finishStoppedPack(name, calls);
  return resultOf(old, oldRecords - static_cast<long>(old.kept.size()));
}

bool hasStoppedPack(const std::string& name) { return fileExists(packedIndexPath(databaseFile(name, ".INX"))); }

void finishStoppedPack(const std::string& name, FileCalls& calls) {
  const DatabasePaths paths(name);
  const std::string packed = packedIndexPath(paths.index);
  if (!fileExists(packed)) return;
  struct stat index {};
  const uid_t indexOwner = lstat(paths.index.c_str(), &index) == 0 ? index.st_uid : geteuid();
  for (const std::string& left : {packed, sideFilePath(paths.data)}) {
    struct stat st {};
    if (lstat(left.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || !trustedOwner(st.st_uid, indexOwner)) fail(failure_code::ForeignPack, site::IndexOpen, left);
  }
  renameFile(sideFilePath(paths.data), paths.data, FileRole::Data, calls, true);
  renameFile(packed, paths.index, FileRole::Index, calls, true);
  syncDirectoryOf(calls, paths.index, FileRole::Index);
}

}  // namespace tablorix
