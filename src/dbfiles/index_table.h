#pragma once
// The index file NAME.INX and its in-memory form, the IndexTable.
#include <vector>

#include "common/text.h"
#include "dbfiles/record_file.h"

namespace tablorix {

struct Program;

inline constexpr int kIndexLoadLimit = 4000;  // records read at most; the end marker among them
inline constexpr int kIndexSlots = 4001;
inline constexpr char kEndMarker = '\\';
inline constexpr char kDeletedMarker = '/';
// What stands in the key part for a first field beginning with the end marker's "\", which
// would otherwise end the index at that entry.
inline constexpr char kEndMarkerStandIn = ' ';

enum class IndexLayout { Decimal, Binary };

struct IndexTable {
  std::vector<Text> entries = std::vector<Text>(kIndexSlots + 1);  // slots 1..4001
  int endPos = 0;              // slot of the end marker; 0 while none has been loaded
  IndexLayout layout = IndexLayout::Decimal;
  int entryLength = 0;
  bool changed = false;        // set by every re-key and deletion; the file is rewritten on leaving
  int fileEndPos = 0;          // slot of the end marker in the file, as loaded or last rewritten
  Text emptyEntry;             // what positions below 1 read as; always empty
  RecordFile file;             // open and locked from the probe until the database is left
};

// Settles layout and entryLength from record 1 of NAME.INX (created empty when absent). The
// file stays open, locked against a second copy of the program, which is refused.
void probeIndexLayout(Program& p, const Text& name, int count);
// Loads the entries up to the end marker; refuses (and ends the program) an index without one
// among the first 4000 records.
void loadIndexTable(Program& p, const Text& name);
// Writes entries 1..endPos back when changed is set, with its message on row 17.
void rewriteIndexFile(Program& p);

// The entry at a position; positions below 1 read as the empty entry.
const Text& entryAt(const Program& p, int position);
int entryRecordNumber(const Program& p, const Text& entry);
bool isEndMarker(const Text& entry);
bool isDeleted(const Text& entry);
bool isLive(const Program& p, const Text& entry);

// Creates a new record's entry in the end marker's slot, moves the end marker down one slot
// and returns the new entry's position. Returns 0, appending nothing, when no slot is left.
int appendIndexEntry(Program& p);
// The two key characters of field i for a text, a blank for each the text lacks; the find
// builds its key with the same rule.
Text entryKeyPair(const Text& text, int field);
// The key part from the working texts; changes only record entries, never the end marker.
void setEntryKeys(Program& p, int position);
void markEntryDeleted(Program& p, int position);

}  // namespace tablorix
