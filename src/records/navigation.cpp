#include "records/navigation.h"

#include <algorithm>

#include "control/end_menu.h"
#include "control/program.h"

namespace tablorix {

// Examines the entry at the current position; leaves its record number in recordNumber.
static const Text& examine(Program& p) {
  const Text& entry = entryAt(p, p.browse.position);
  p.browse.recordNumber = entryRecordNumber(p, entry);
  return entry;
}

// The next slot, never past the end marker: the slots after it hold nothing of this database,
// and previous in the add form of an empty index leaves the position on the end marker's slot.
static void stepForward(Program& p) { p.browse.position = std::min(p.browse.position + 1, p.index.endPos); }

void advanceToLive(Program& p) {
  stepForward(p);
  for (;;) {
    const Text* entry = &examine(p);
    if (isEndMarker(*entry)) {
      runEndMenu(p, MenuOpener{MenuOpenerKind::AdvanceStep});
      entry = &examine(p);  // after adding: the entry where adding left the position
    }
    if (!isDeleted(*entry) && p.browse.recordNumber != 0) return;
    stepForward(p);
  }
}

void stepBackTwo(Program& p) {
  for (int pass = 0; pass < 2; ++pass) {
    for (;;) {
      if (p.browse.position <= 1) {
        p.browse.position = 0;
        return;
      }
      --p.browse.position;
      const Text& entry = examine(p);
      if (!isDeleted(entry) && p.browse.recordNumber != 0) break;
    }
  }
}

void positionAtLast(Program& p) {
  p.browse.position = p.index.endPos;
  stepBackTwo(p);
}

void positionAtFirst(Program& p, bool restartFindScan) {
  p.browse.position = 0;
  if (restartFindScan) p.find.scanPosition = 0;
}

void previousRecord(Program& p) {
  if (p.browse.position > 1) stepBackTwo(p);
  finishNavigation(p);
}

void returnFromHelp(Program& p) {
  ++p.browse.position;
  previousRecord(p);
}

void finishNavigation(Program& p) {
  if (p.editor.mode == EditorMode::Find) {
    beep(p.console);
    return;
  }
  resumeBrowsing(BrowseStep::Advance);
}

}  // namespace tablorix
