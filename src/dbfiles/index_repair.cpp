#include "dbfiles/index_repair.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dbfiles/database_change.h"
#include "dbfiles/database_create.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/index_file.h"

namespace tablorix {

namespace {

// The largest index that still loads: its end marker among the first 4000 records.
constexpr int kMaxRecords = kIndexLoadLimit - 1;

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
  Database db;  // open for writing, its index file missing where there is none
  IndexLayout layout = IndexLayout::Decimal;
  std::optional<MappedFile> data;
  Text indexBytes;  // the index file as it stands, as far as a mended index could reach
  IndexTable index;
  IndexTail tail = IndexTail::Sound;
  long tailBytes = 0;
};

// Opens the database as every writer does, which settles what a change cut short left first,
// then reads it as it stands, however damaged.
RebuildRefusal readOldDatabase(const std::string& name, OldDatabase& old, FileCalls& calls, Settled& settled) {
  const LoadRefusal opened = openDatabaseFiles(old.db, name, OpenOptions{calls}, settled);
  if (opened == LoadRefusal::InUse) return RebuildRefusal::InUse;
  Database& db = old.db;
  db.fields = readFieldTable(db.files.header, calls);
  if (!hasAcceptedFieldCount(db.fields)) return RebuildRefusal::FieldCount;
  if (firstBadWidth(db.fields)) return RebuildRefusal::FieldWidth;
  // The layout of a record 1 that is there; an empty index says nothing of its layout.
  const long indexLength = fileLength(db.indexFile);
  if (indexLength >= indexEntryLength(db.fields.count, IndexLayout::Decimal))
    old.layout = probeIndexLayout(db.indexFile, db.fields.count, IndexLayout::Decimal);
  db.indexFile.recordLength = indexEntryLength(db.fields.count, old.layout);
  old.indexBytes = readWholeFile(db.indexFile, (kIndexLoadLimit + 1L) * db.indexFile.recordLength + 1);
  old.index = indexOfFile(db.indexFile, db.fields, old.layout, indexLength, old.tail, old.tailBytes);
  old.data.emplace(openRecordFileForReading(db.files.data, db.fields.recordLength, FileRole::Data, calls));
  return RebuildRefusal::None;
}

// The new contents of the database's files; nothing for a file that stays as it is.
struct NewContents {
  std::optional<Text> index, data;
};

// Puts the new files in place of the old ones as one change, the old ones kept as backups.
void replaceFiles(OldDatabase& old, const NewContents& contents, RebuildResult& result) {
  DatabaseChange change;
  change.data = contents.data;
  change.index = contents.index;
  change.wholeIndex = true;
  change.keepIndexBackup = true;
  const ChangeMade made = commitChange(old.db, change);
  result.dataBackup = made.dataBackup;
  result.indexBackup = made.indexBackup;
  result.afterCommit = made.afterCommit;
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
  r.layout = old.layout;
  r.indexMissing = old.db.indexFile.missing;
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

void keyTextsOf(const FieldTable& fields, std::string_view record, WorkingTexts& texts) {
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    const size_t start = std::min(record.size(), static_cast<size_t>(f.start - 1));
    Text& t = texts[static_cast<size_t>(i)];
    t.assign(record.substr(start, static_cast<size_t>(std::min(2, f.width))));
    t.resize(static_cast<size_t>(std::min(2, f.width)), '\0');  // past the end of the file
  }
}

RebuildResult repairDatabase(const std::string& name, FileCalls& calls, Settled& settled) {
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, old, calls, settled); refusal != RebuildRefusal::None)
    return {refusal};
  DataRecords records(old.db.fields, old.data->bytes());
  if (records.count() > kMaxRecords) return {RebuildRefusal::TooManyRecords, records.count()};
  const IndexAudit audit = auditIndex(old.db.fields, old.index, records);
  const IndexTable mended = mendedIndex(old.db.fields, old.index, records, audit);
  RebuildResult result = resultOf(old, mended);
  result.leftOut = static_cast<int>(std::count_if(audit.faults.begin(), audit.faults.end(),
                                                  [](const EntryAudit& a) { return namesNoRecord(a.fault); }));
  result.mended = static_cast<int>(audit.faults.size()) - result.leftOut;
  result.kept = old.index.endPos - 1 - result.leftOut;
  result.added = static_cast<int>(audit.unnamed.size());
  result.tail = old.tail;
  result.tailBytes = old.tailBytes;
  NewContents contents;
  if (mended.entries != old.indexBytes || old.db.indexFile.missing) contents.index = mended.entries;
  if (records.partialBytes() > 0) contents.data = paddedData(old.db.fields, old.data->bytes(), records, result.paddedBytes);
  result.changed = contents.index || contents.data;
  if (result.changed) replaceFiles(old, contents, result);
  return result;
}

RebuildResult packDatabase(const std::string& name, FileCalls& calls, Settled& settled) {
  OldDatabase old;
  if (const RebuildRefusal refusal = readOldDatabase(name, old, calls, settled); refusal != RebuildRefusal::None)
    return {refusal};
  DataRecords records(old.db.fields, old.data->bytes());
  const IndexTable mended = mendedIndex(old.db.fields, old.index, records, auditIndex(old.db.fields, old.index, records));
  const Packed packed = packedFiles(old.db.fields, mended, records);
  if (packed.index.endPos - 1 > kMaxRecords) return {RebuildRefusal::TooManyRecords, packed.index.endPos - 1};
  RebuildResult result = resultOf(old, packed.index);
  result.dropped = records.count() - result.entries;
  NewContents contents;
  // An index written anew ends in a new end marker, which the layout probe reads right even
  // when it is all there is.
  if (packed.index.entries != old.indexBytes || old.db.indexFile.missing)
    contents.index = packed.index.entries.substr(0, static_cast<size_t>(result.entries * packed.index.entryLength)) +
                     newIndexEndMarker(old.db.fields.count, old.layout);
  if (packed.data != old.data->bytes()) contents.data = packed.data;
  result.changed = contents.index || contents.data;
  if (result.changed) replaceFiles(old, contents, result);
  return result;
}

}  // namespace tablorix
