#include "records/deleting.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "dbfiles/index_room.h"
#include "dbfiles/record_image.h"

namespace tablorix {

void deleteCurrentRecord(Console& c, BrowseState& b, Database& db) {
  const int position = b.position;
  // A command on the find form can leave the position on an entry that names no record (one
  // already deleted, or number 0): there is nothing to delete there.
  if (!isLive(db.index, entryAt(db.index, position))) {
    shortTone(c);
    return;
  }
  clearRow(c, kKeyBarRow);
  setCursor(c, 2, 1);
  if (askKey(c, Text("Delete record? (Y/N)"), false) != 'Y') return;
  // The record filled is the one the marked entry names, so that the two files always agree,
  // also when the position has moved since the record was shown.
  const int recordNumber = entryRecordNumber(db.index, entryAt(db.index, position));
  keepRoomName(db.indexRoom);
  markEntryDeleted(db.index, position);
  writeDeletedRecord(db.dataFile, recordNumber);
  b.position = position - 2;
}

}  // namespace tablorix
