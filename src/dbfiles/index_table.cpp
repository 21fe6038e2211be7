/*
 * Keeps an index in memory as one string of equal-length entries, each a key part followed by a
 * record number in the table's layout. Positions count from 1, and endPos is both the end marker's
 * slot and the limit on which entries may be edited. Appending makes an entry with a blank key and
 * moves the marker down; the key setters then fill that entry in place and set changed, which
 * appending alone does not.
 */
#include "dbfiles/index_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/failure.h"

namespace tablorix {

namespace {

// Position counts from 1; past the end reads as 0, so an entry cut short still gives a number.
unsigned byteAt(std::string_view t, int position) {
  return static_cast<size_t>(position) <= t.size() ? static_cast<unsigned char>(t[static_cast<size_t>(position - 1)])
                                                   : 0U;
}

// Only record entries change: the end marker's slot and those after it belong to no record.
bool isRecordSlot(const IndexTable& t, int position) { return position >= 1 && position < t.endPos; }

// Checks no bounds: callers test the slot or resize first, and a later resize makes the pointer
// stale.
char* entryData(IndexTable& t, int position) {
  return t.entries.data() + static_cast<size_t>(position - 1) * static_cast<size_t>(t.entryLength);
}

}  // namespace

Text entryNumberPart(const IndexTable& t, int n) {
  // Low byte first: 300 is stored as 44, 1.
  if (t.layout == IndexLayout::Binary) return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
  // Four digits, as "%04d" writes them, made without the formatter: an import makes thousands.
  if (n >= 0) {
    // Only the last four digits fit, so 12345 would be written as 2345; newRecordNumber gives no
    // Decimal number above 9999.
    const int d = n % 10000;
    return {static_cast<char>('0' + d / 1000), static_cast<char>('0' + d / 100 % 10), static_cast<char>('0' + d / 10 % 10),
            static_cast<char>('0' + d % 10)};
  }
  // The sign takes one of the four places: -5 becomes "-005".
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", n % 10000);
  return digits;
}

int indexEntryLength(int fieldCount, IndexLayout layout) {
  return 2 * fieldCount + (layout == IndexLayout::Decimal ? 4 : 2);
}

IndexTable makeIndexTable(int fieldCount, IndexLayout layout) {
  IndexTable t;
  t.layout = layout;
  t.keyLength = 2 * fieldCount;
  t.entryLength = indexEntryLength(fieldCount, layout);
  return t;
}

std::string_view entryAt(const IndexTable& t, int position) {
  if (position < 1 || position > t.endPos) return {};
  // A view into t.entries, valid only until the entries are resized or replaced.
  return std::string_view(t.entries).substr(static_cast<size_t>(position - 1) * static_cast<size_t>(t.entryLength),
                                            static_cast<size_t>(t.entryLength));
}

int entryRecordNumber(const IndexTable& t, std::string_view entry) {
  if (entry.empty()) return 0;
  const int at = t.keyLength + 1;
  if (t.layout == IndexLayout::Binary) {
    // The cast through 16 bits restores the sign: bytes 255, 255 read as -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(byteAt(entry, at) | byteAt(entry, at + 1) << 8));
  }
  // The start is clamped because substr throws when it lies past the end; a short entry gives an
  // empty part.
  const std::string_view part = entry.substr(std::min(entry.size(), static_cast<size_t>(at - 1)), 4);
  if (part.size() == 4)
    if (const int n = fourDigitNumber(part.data()); n >= 0) return n;
  const double n = roundedNumericValue(Text(part));
  // Written as a negated range so that a NaN fails too.
  if (!(n >= -32768 && n <= 32767)) fail(failure_code::OutOfRange, site::IndexNumberRange);
  return static_cast<int>(n);
}

bool isEndMarker(std::string_view e) { return !e.empty() && e[0] == kEndMarker; }
bool isDeleted(std::string_view e) { return !e.empty() && e[0] == kDeletedMarker; }
bool isLive(const IndexTable& t, std::string_view e) {
  // The number is read last, since reading it can throw; marked entries never get that far.
  return !e.empty() && !isEndMarker(e) && !isDeleted(e) && entryRecordNumber(t, e) != 0;
}

int newRecordNumber(const IndexTable& t, long dataRecords, int count) {
  // With endPos 6 and count 2 the wanted numbers are 6 and 7. They stand if the data file has at
  // most 5 records and no entry names either; with 8 records and no higher number named, the first
  // becomes 9.
  const long first = t.endPos, last = first + count - 1;
  long highestNamed = 0;
  bool slotsNamed = false;
  for (int p = 1; p < t.endPos; ++p) {
    long n = 0;
    try {
      // Deleted entries count as well, so their record numbers are not given out again.
      n = entryRecordNumber(t, entryAt(t, p));
    } catch (const Failure&) {
      continue;  // a number part out of range names no record the layout can reach
    }
    highestNamed = std::max(highestNamed, n);
    slotsNamed = slotsNamed || (n >= first && n <= last);
  }
  const long number = first > dataRecords && !slotsNamed ? first : std::max(dataRecords, highestNamed) + 1;
  const long most = t.layout == IndexLayout::Decimal ? 9999 : 32767;
  // The last of the run must fit, not just the first: 9999 with count 2 gives 0 in Decimal.
  return number + count - 1 <= most ? static_cast<int>(number) : 0;
}

int appendIndexEntry(IndexTable& t, int recordNumber) {
  if (t.endPos < 1 || t.endPos >= kIndexSlots) return 0;
  // Copied out first, because the resize may move the string and the new entry overwrites the
  // marker's slot.
  const Text marker(entryAt(t, t.endPos));
  const int position = t.endPos++;
  t.entries.resize(static_cast<size_t>(t.endPos) * static_cast<size_t>(t.entryLength));
  const Text entry = Text(static_cast<size_t>(t.keyLength), ' ') + entryNumberPart(t, recordNumber);
  entry.copy(entryData(t, position), entry.size());
  marker.copy(entryData(t, t.endPos), marker.size());
  return position;
}

Text entryKeyPair(std::string_view text, int field) {
  Text pair(2, ' ');
  entryKeyPairInto(pair.data(), text, field);
  return pair;
}

void setEntryKeys(IndexTable& t, int position, const FieldTable& fields, const WorkingTexts& texts) {
  if (!isRecordSlot(t, position)) return;
  char* entry = entryData(t, position);
  // Only what the record holds counts: an add form's working text runs on past its field's width.
  for (int i = 1; i <= fields.count && 2 * i <= t.keyLength; ++i) {
    // A field of width 1 with the text "AB" gives "A" and a blank.
    const size_t held = static_cast<size_t>(std::clamp(fieldAt(fields, i).width, 0, 2));
    entryKeyPairInto(entry + 2 * (i - 1), std::string_view(texts[static_cast<size_t>(i)]).substr(0, held), i);
  }
  t.changed = true;
}

void setEntryKey(IndexTable& t, int position, std::string_view key) {
  if (!isRecordSlot(t, position)) return;
  // Cut at keyLength so that a long key cannot run into the record number; a shorter one leaves
  // the remaining key characters as they were.
  key.copy(entryData(t, position), std::min(key.size(), static_cast<size_t>(t.keyLength)));
  t.changed = true;
}

void markEntryDeleted(IndexTable& t, int position) {
  if (!isRecordSlot(t, position)) return;
  // Overwrites the first key character only; the record number stays readable.
  entryData(t, position)[0] = kDeletedMarker;
  t.changed = true;
}

}  // namespace tablorix
