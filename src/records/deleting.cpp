#include "records/deleting.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/program.h"

namespace tablorix {

void deleteCurrentRecord(Program& p) {
  const int position = p.browse.position;
  const Text& entry = entryAt(p, position);
  // A command on the find form can leave the position on an entry that names no record (one
  // already deleted, or number 0): there is nothing to delete there.
  if (!isLive(p, entry)) {
    shortTone(p.console);
    return;
  }
  clearRow(p, 25);
  setCursor(p.console, 2, 1);
  if (askKey(p, Text("Delete record? (Y/N)"), false) != 'Y') return;
  // The record filled is the one the marked entry names, so that the two files always agree,
  // also when the position has moved since the record was shown.
  const int recordNumber = entryRecordNumber(p, entry);
  markEntryDeleted(p, position);
  writeDeletedRecord(p, recordNumber);
  p.browse.position = position - 2;
}

}  // namespace tablorix
