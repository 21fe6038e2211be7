#pragma once
// The in-memory form of the index file NAME.INX: the IndexTable and its entries.
#include <string_view>

#include "common/text.h"
#include "dbfiles/field_table.h"

namespace tablorix {

inline constexpr int kIndexLoadLimit = 4000;  // records read at most; the end marker among them
inline constexpr int kIndexSlots = 4001;
inline constexpr char kEndMarker = '\\';
inline constexpr char kDeletedMarker = '/';
// What stands in the key part for a first field beginning with the end marker's "\", which
// would otherwise end the index at that entry.
inline constexpr char kEndMarkerStandIn = ' ';

enum class IndexLayout { Decimal, Binary };

struct IndexTable {
  IndexLayout layout = IndexLayout::Decimal;
  int keyLength = 0;    // two key characters per field
  int entryLength = 0;  // the key part and the record number
  int endPos = 0;       // slot of the end marker; 0 while none has been loaded
  int fileEndPos = 0;   // slot of the end marker in the file, as loaded or last rewritten
  bool changed = false; // set by every re-key and deletion; the file is rewritten on leaving
  Text entries;         // slots 1..endPos, entryLength characters each, end to end
};

// The entry length of a layout for a field count.
int indexEntryLength(int fieldCount, IndexLayout layout);
// An empty table of the layout, for the field count.
IndexTable makeIndexTable(int fieldCount, IndexLayout layout);

// The number part of an entry naming record n, in the table's layout.
Text entryNumberPart(const IndexTable& t, int n);
// The entry at a position; positions outside 1..endPos read as the empty entry.
std::string_view entryAt(const IndexTable& t, int position);
int entryRecordNumber(const IndexTable& t, std::string_view entry);
// The number part of a Decimal entry as the program writes it, four digits, read without the
// number parser; -1 when it is not four digits. Inlined: the check reads every entry's.
[[gnu::always_inline]] inline int fourDigitNumber(const char* part) {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned digit = static_cast<unsigned char>(part[i]) - unsigned{'0'};
    if (digit > 9) return -1;
    n = n * 10 + static_cast<int>(digit);
  }
  return n;
}
bool isEndMarker(std::string_view entry);
bool isDeleted(std::string_view entry);
bool isLive(const IndexTable& t, std::string_view entry);

// The record number of the first of `count` new records whose entries are appended from the end
// marker's slot on, numbered one after the other: as a rule the slot's own, so that a record's
// number equals its entry's position. A record that exists is never written over, so when
// those numbers do not all lie past the data file's last record (dataRecords, a last partial
// one included), or an entry names one of them already, the new records are numbered from
// after the data file's last record and after every record an entry names. 0 when the layout
// cannot hold the numbers (above 9999 in Decimal, 32767 in Binary).
int newRecordNumber(const IndexTable& t, long dataRecords, int count = 1);
// Creates an entry for record recordNumber in the end marker's slot, moves the end marker
// down one slot and returns the new entry's position. Returns 0, appending nothing, when no
// slot is left.
int appendIndexEntry(IndexTable& t, int recordNumber);
// The two key characters of field i for a text, a blank for each the text lacks; the find
// builds its key with the same rule.
Text entryKeyPair(std::string_view text, int field);
// The same into out[0] and out[1]; inlined even where the program is optimised for size, since
// the check makes it for every field of every record.
[[gnu::always_inline]] inline void entryKeyPairInto(char* out, std::string_view text, int field) {
  out[0] = text.size() > 0 ? text[0] : ' ';
  out[1] = text.size() > 1 ? text[1] : ' ';
  if (field == 1 && out[0] == kEndMarker) out[0] = kEndMarkerStandIn;
}
// The key part from the working texts, two characters of what each field holds; changes only
// record entries, never the end marker.
void setEntryKeys(IndexTable& t, int position, const FieldTable& fields, const WorkingTexts& texts);
// The same from the key part made whole (keyOfRecord, index_audit.h, makes it of a record).
void setEntryKey(IndexTable& t, int position, std::string_view key);
void markEntryDeleted(IndexTable& t, int position);

}  // namespace tablorix
