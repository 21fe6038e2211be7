/*
 * Locks an index file, tells its layout, loads it into a table in memory and trims that table
 * after a failed data write. The load needs the file's record length, which the probe sets, to
 * equal the table's entry length. It leaves the end marker's position in both endPos and
 * fileEndPos, and trimming never takes endPos below fileEndPos.
 */
#include "dbfiles/index_file.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"

namespace tablorix {

namespace {

constexpr int kLoadChunk = 1000;  // entries per read while loading

}  // namespace

LockResult lockDatabase(const RecordFile& indexFile, LockKind kind) {
  if (indexFile.missing) return LockResult::Locked;  // nothing to lock, and nothing will be written
  // LOCK_NB makes a lock held elsewhere come back as EWOULDBLOCK at once instead of waiting for
  // it.
  const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (indexFile.calls->flock(indexFile.fd.get(), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockResult::InUse;
    fail(errno, site::IndexLock, indexFile.path);
  }
  return LockResult::Locked;
}

IndexLayout probeIndexLayout(RecordFile& indexFile, int fieldCount, IndexLayout requested) {
  indexFile.recordLength = indexEntryLength(fieldCount, IndexLayout::Decimal);
  // The number part follows two key characters per field: with 3 fields, characters 7 to 10.
  const Text number = substring(readRecordAt(indexFile, 1), 2 * fieldCount + 1, 4);
  const bool allDigits = std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  const IndexLayout layout = requested == IndexLayout::Decimal && allDigits ? IndexLayout::Decimal : IndexLayout::Binary;
  indexFile.recordLength = indexEntryLength(fieldCount, layout);
  return layout;
}

IndexLoad loadIndexTable(const RecordFile& indexFile, IndexTable& t, IndexLoadProgress& progress) {
  t.endPos = 0;
  t.changed = false;
  t.entries.clear();
  const size_t length = static_cast<size_t>(t.entryLength);
  // Room for the most an index can hold once: growing block by block would hold the old
  // buffer and the new at once.
  t.entries.reserve(static_cast<size_t>(kIndexLoadLimit) * length);
  for (int first = 1; first <= kIndexLoadLimit; first += kLoadChunk) {
    const int count = std::min(kLoadChunk, kIndexLoadLimit - first + 1);
    const size_t from = t.entries.size();
    t.entries.resize(from + static_cast<size_t>(count) * length);
    readRecordsInto(indexFile, first, std::span<char>(t.entries).subspan(from));
    int read = count;
    for (int i = 0; i < count; ++i) {
      if (t.entries[from + static_cast<size_t>(i) * length] == kEndMarker) {
        t.endPos = first + i;
        read = i + 1;
        break;
      }
    }
    // The marker is not counted: found at position 1500, first is 1001 and read is 500, which
    // reports 1499.
    progress.entriesRead(first + read - 2);
    if (t.endPos != 0) {
      // Cuts off what the block held past the marker, so that the marker is the table's last
      // entry.
      t.entries.resize(static_cast<size_t>(t.endPos) * length);
      t.fileEndPos = t.endPos;
      return IndexLoad::Complete;
    }
  }
  t.entries.clear();
  return IndexLoad::NoEndMarker;
}

void dropUnwrittenAppends(IndexTable& t, const RecordFile& dataFile) {
  const long written = wholeRecords(dataFile);
  const size_t length = static_cast<size_t>(t.entryLength);
  // With fileEndPos 11, endPos 14 and the last entries naming records 11, 12 and 13, 11 records
  // written drop two entries and leave endPos 12.
  while (t.endPos > std::max(t.fileEndPos, 1) && entryRecordNumber(t, entryAt(t, t.endPos - 1)) > written) {
    // A copy, since the resize cuts off the bytes it is taken from.
    const Text marker(entryAt(t, t.endPos));  // moves back up into the slot of the entry dropped
    --t.endPos;
    t.entries.resize(static_cast<size_t>(t.endPos) * length);
    t.entries.replace(static_cast<size_t>(t.endPos - 1) * length, length, marker);
  }
}

}  // namespace tablorix
