#include "records/navigation.h"

#include <algorithm>

namespace tablorix {

namespace {

// Examines the entry at the current position; leaves its record number in recordNumber.
std::string_view examine(BrowseState& b, const IndexTable& t) {
  const std::string_view entry = entryAt(t, b.position);
  b.recordNumber = entryRecordNumber(t, entry);
  return entry;
}

bool isStop(const BrowseState& b, std::string_view entry) { return !isDeleted(entry) && b.recordNumber != 0; }

// The next slot, never past the end marker: the slots after it hold nothing of this database,
// and previous in the add form of an empty index leaves the position on the end marker's slot.
void stepForward(BrowseState& b, const IndexTable& t) { b.position = std::min(b.position + 1, t.endPos); }

// Moves the position back over two stops, never below 0.
void stepBackTwo(BrowseState& b, const IndexTable& t) {
  for (int pass = 0; pass < 2; ++pass) {
    for (;;) {
      if (b.position <= 1) {
        b.position = 0;
        return;
      }
      --b.position;
      if (isStop(b, examine(b, t))) break;
    }
  }
}

}  // namespace

AdvanceStop advanceToLive(BrowseState& b, const IndexTable& t) {
  for (;;) {
    stepForward(b, t);
    const std::string_view entry = examine(b, t);
    if (isEndMarker(entry)) return AdvanceStop::EndMarker;
    if (isStop(b, entry)) return AdvanceStop::LiveEntry;
  }
}

AdvanceStop advanceAfterAdding(BrowseState& b, const IndexTable& t) {
  if (isStop(b, examine(b, t))) return AdvanceStop::LiveEntry;
  return advanceToLive(b, t);
}

void positionAtLast(BrowseState& b, const IndexTable& t) {
  b.position = t.endPos;
  stepBackTwo(b, t);
}

void previousRecord(BrowseState& b, const IndexTable& t) {
  if (b.position > 1) stepBackTwo(b, t);
}

void returnFromHelp(BrowseState& b, const IndexTable& t) {
  ++b.position;
  previousRecord(b, t);
}

}  // namespace tablorix
