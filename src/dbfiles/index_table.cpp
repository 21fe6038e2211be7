#include "dbfiles/index_table.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "common/failure.h"
#include "control/load_report.h"
#include "control/program.h"
#include "dbfiles/file_names.h"

namespace tablorix {

inline constexpr int kLoadChunk = 1000;  // entries per read while loading

static int numberPosition(const Program& p) { return 2 * p.fields.count + 1; }

// Two copies of the program on one database would each rewrite the index with only their own
// additions on leaving, so the second copy is refused. The lock belongs to this open file and
// goes when it is closed.
static void lockDatabase(Program& p) {
  while (flock(p.index.file.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    closeRecordFile(p.index.file);
    if (error == EWOULDBLOCK) reportFatal(p, "Database is in use by another TABLORIX.");
    fail(error, site::IndexLock);
  }
}

// The probe opens the index file and the load goes on with it, so that the lock is held from
// before the first read to the end.
static void openIndexFile(Program& p, const Text& name) {
  RecordFile& f = p.index.file;
  const std::string path = databaseFile(name, ".INX");
  if (!isOpen(f) || f.path != path) {
    openRecordFile(f, path, p.index.entryLength, site::IndexOpen);
    lockDatabase(p);
  }
  f.recordLength = p.index.entryLength;
}

void probeIndexLayout(Program& p, const Text& name, int count) {
  IndexTable& t = p.index;
  t.entryLength = 2 * count + (t.layout == IndexLayout::Decimal ? 4 : 2);
  openIndexFile(p, name);
  const Text number = substring(readRecordAt(t.file, 1), 2 * count + 1, 4);
  const bool allDigits = std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (t.layout == IndexLayout::Decimal && !allDigits) {
    t.layout = IndexLayout::Binary;
    t.entryLength -= 2;
  }
  t.file.recordLength = t.entryLength;
}

void loadIndexTable(Program& p, const Text& name) {
  IndexTable& t = p.index;
  t.endPos = 0;
  t.changed = false;
  reportIndexLoading(p);
  openIndexFile(p, name);
  presentScreen(p.console);
  const size_t length = static_cast<size_t>(t.entryLength);
  for (int first = 1; first <= kIndexLoadLimit && t.endPos == 0; first += kLoadChunk) {
    const int count = std::min(kLoadChunk, kIndexLoadLimit - first + 1);
    const Text block = readRecordsAt(t.file, first, count);
    for (int i = 0; i < count; ++i) {
      const int position = first + i;
      Text& entry = t.entries[static_cast<size_t>(position)];
      entry.assign(block, static_cast<size_t>(i) * length, length);
      reportIndexProgress(p, position - 1);
      if (isEndMarker(entry)) {
        t.endPos = position;
        break;
      }
    }
  }
  reportIndexEnd(p);
  if (t.endPos == 0) reportFatal(p, "Too many records, 4000 is maximum.");
  t.fileEndPos = t.endPos;
  reportRecordCount(p, t.endPos - 1);
}

static void writeSynced(IndexTable& t, int first, const Text& records) {
  writeRecordsAt(t.file, first, records);
  syncRecordFile(t.file);
}

// Entries first..last, each left-justified to the entry length, in one write.
static void writeEntries(IndexTable& t, int first, int last) {
  if (last < first) return;
  Text block;
  for (int position = first; position <= last; ++position) {
    block += leftJustify(t.entries[static_cast<size_t>(position)], t.entryLength);
  }
  writeSynced(t, first, block);
}

void rewriteIndexFile(Program& p) {
  IndexTable& t = p.index;
  if (!t.changed) return;
  setCursor(p.console, 17, 10, false);
  printLine(p.console, "Re-writing INX file. Stand-by.");
  presentScreen(p.console);
  // The order keeps the file loadable whenever the writing stops, each step synced before the
  // next: first the entries after the end marker the file has now, which the load does not
  // reach; then the records before it, whose number parts never change; then the old end
  // marker's slot gets its new entry behind a "\" that keeps it an end marker; last the whole
  // entry, which differs from what the slot holds only in its first character, so that the
  // slot turns from end marker into record in one byte. The file holds the old index or the
  // new one, never fewer records.
  const int oldEnd = std::min(std::max(t.fileEndPos, 1), t.endPos);
  writeEntries(t, oldEnd + 1, t.endPos);
  writeEntries(t, 1, oldEnd - 1);
  if (oldEnd < t.endPos) {
    Text stillEnd = leftJustify(t.entries[static_cast<size_t>(oldEnd)], t.entryLength);
    stillEnd[0] = kEndMarker;
    writeSynced(t, oldEnd, stillEnd);
  }
  writeEntries(t, oldEnd, oldEnd);
  t.fileEndPos = t.endPos;
}

const Text& entryAt(const Program& p, int position) {
  if (position < 1 || position > kIndexSlots) return p.index.emptyEntry;
  return p.index.entries[static_cast<size_t>(position)];
}

static unsigned byteAt(const Text& t, int position) {
  return static_cast<size_t>(position) <= t.size() ? static_cast<unsigned char>(t[static_cast<size_t>(position - 1)]) : 0U;
}

int entryRecordNumber(const Program& p, const Text& entry) {
  if (entry.empty()) return 0;
  const int at = numberPosition(p);
  if (p.index.layout == IndexLayout::Binary) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(byteAt(entry, at) | byteAt(entry, at + 1) << 8));
  }
  const double n = roundedNumericValue(substring(entry, at, 4));
  if (!(n >= -32768 && n <= 32767)) fail(failure_code::OutOfRange, site::IndexNumberRange);
  return static_cast<int>(n);
}

bool isEndMarker(const Text& e) { return !e.empty() && e[0] == kEndMarker; }
bool isDeleted(const Text& e) { return !e.empty() && e[0] == kDeletedMarker; }
bool isLive(const Program& p, const Text& e) {
  return !e.empty() && !isEndMarker(e) && !isDeleted(e) && entryRecordNumber(p, e) != 0;
}

static Text numberPart(const IndexTable& t, int n) {
  if (t.layout == IndexLayout::Binary) return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", n % 10000);
  return digits;
}

int appendIndexEntry(Program& p) {
  IndexTable& t = p.index;
  if (t.endPos < 1 || t.endPos >= kIndexSlots) return 0;
  const size_t end = static_cast<size_t>(t.endPos);
  t.entries[end + 1] = t.entries[end];
  t.entries[end] = Text(static_cast<size_t>(2 * p.fields.count), ' ') + numberPart(t, t.endPos);
  return t.endPos++;
}

Text entryKeyPair(const Text& text, int field) {
  Text pair = leftJustify(substring(text, 1, 2), 2);
  if (field == 1 && pair[0] == kEndMarker) pair[0] = kEndMarkerStandIn;
  return pair;
}

// Only record entries change: the end marker's slot and those after it belong to no record.
static bool isRecordSlot(const IndexTable& t, int position) { return position >= 1 && position < t.endPos; }

void setEntryKeys(Program& p, int position) {
  IndexTable& t = p.index;
  if (!isRecordSlot(t, position)) return;
  Text keys;
  // Only what the record holds counts: an add form's working text runs on past its field's width.
  for (int i = 1; i <= p.fields.count; ++i) {
    const Text& text = p.browse.workingTexts[static_cast<size_t>(i)];
    keys += entryKeyPair(substring(text, 1, p.fields.fields[static_cast<size_t>(i)].width), i);
  }
  overlay(t.entries[static_cast<size_t>(position)], 1, static_cast<int>(keys.size()), keys);
  t.changed = true;
}

void markEntryDeleted(Program& p, int position) {
  IndexTable& t = p.index;
  if (!isRecordSlot(t, position)) return;
  overlay(t.entries[static_cast<size_t>(position)], 1, 1, Text(1, kDeletedMarker));
  t.changed = true;
}

}  // namespace tablorix
