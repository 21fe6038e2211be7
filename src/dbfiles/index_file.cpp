#include "dbfiles/index_file.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"

namespace tablorix {

namespace {

constexpr int kLoadChunk = 1000;  // entries per read while loading

void writeSynced(RecordFile& f, int first, const Text& records) {
  writeRecordsAt(f, first, records);
  syncRecordFile(f);
}

// Entries first..last in one write.
void writeEntries(RecordFile& f, const IndexTable& t, int first, int last) {
  if (last < first) return;
  Text block;
  for (int position = first; position <= last; ++position) block += entryAt(t, position);
  writeSynced(f, first, block);
}

}  // namespace

LockResult lockDatabase(const RecordFile& indexFile, LockKind kind) {
  if (indexFile.missing) return LockResult::Locked;  // nothing to lock, and nothing will be written
  const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(indexFile.fd.get(), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockResult::InUse;
    fail(errno, site::IndexLock, indexFile.path);
  }
  return LockResult::Locked;
}

IndexLayout probeIndexLayout(RecordFile& indexFile, int fieldCount, IndexLayout requested) {
  indexFile.recordLength = indexEntryLength(fieldCount, IndexLayout::Decimal);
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
    progress.entriesRead(first + read - 2);
    if (t.endPos != 0) {
      t.entries.resize(static_cast<size_t>(t.endPos) * length);
      t.fileEndPos = t.endPos;
      return IndexLoad::Complete;
    }
  }
  t.entries.clear();
  return IndexLoad::NoEndMarker;
}

void rewriteIndexFile(RecordFile& f, IndexTable& t) {
  if (!t.changed) return;
  // The order keeps the file loadable whenever the writing stops, each step synced before the
  // next: first the entries after the end marker the file has now, which the load does not
  // reach; then the records before it, whose number parts never change; then the old end
  // marker's slot gets its new entry behind a "\" that keeps it an end marker; last the whole
  // entry, which differs from what the slot holds only in its first character, so that the
  // slot turns from end marker into record in one byte. The file holds the old index or the
  // new one, never fewer records.
  const int oldEnd = std::min(std::max(t.fileEndPos, 1), t.endPos);
  writeEntries(f, t, oldEnd + 1, t.endPos);
  writeEntries(f, t, 1, oldEnd - 1);
  if (oldEnd < t.endPos) {
    Text stillEnd(entryAt(t, oldEnd));
    stillEnd[0] = kEndMarker;
    writeSynced(f, oldEnd, stillEnd);
  }
  writeEntries(f, t, oldEnd, oldEnd);
  t.fileEndPos = t.endPos;
}

}  // namespace tablorix
