#include "records/adding.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "dbfiles/index_room.h"
#include "records/browse_screen.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

namespace {

// Every working text of an add form is as long as the widest field a header may have.
constexpr int kAddTextLength = kMaxFieldWidth;

}  // namespace

// With 3999 records one more would keep the index file from loading (its end marker must stand
// among the first 4000 records), so nothing can be appended.
AddingRoom roomForOneMore(Database& db) {
  if (db.index.endPos >= kIndexLoadLimit || newRecordNumber(db.index, recordsHeld(db.dataFile)) == 0)
    return AddingRoom::DatabaseFull;
  // Only an index file open to be rewritten needs the room.
  const bool room = !db.indexFile.writable || reserveIndexRoom(db.indexRoom, db.indexFile, db.index, 1);
  return room ? AddingRoom::Room : AddingRoom::DiskFull;
}

void refuseAdding(Console& c, AddingRoom why) {
  clearRow(c, kMessageRow);
  setCursor(c, 2, 1);
  askKey(c,
         Text(why == AddingRoom::DiskFull ? "The disk is full: no record can be added. Press enter to continue:"
                                          : "The database is full: no record can be added. Press enter to continue:"),
         true);
}

void startAddForm(RecordSession& s) {
  s.browse.position = s.db.index.endPos;
  drawRecordRow(s.console, s.browse.position, s.db.index.endPos);
  drawKeysMessage(s.console);
  clearRow(s.console, kKeyBarRow);
}

void drawBlankForm(RecordSession& s) {
  clearBeyondValueAreas(s.console, s.db.fields);
  for (int i = 1; i <= s.db.fields.count; ++i) {
    Text& t = s.browse.workingTexts[static_cast<size_t>(i)];
    t.assign(kAddTextLength, ' ');
    drawFieldValue(s.console, i, substring(t, 1, fieldAt(s.db.fields, i).width));
  }
}

void appendForm(RecordSession& s) {
  const int number = newRecordNumber(s.db.index, recordsHeld(s.db.dataFile));
  s.browse.position = appendIndexEntry(s.db.index, number);
  s.browse.recordNumber = number;
  setEntryKeys(s.db.index, s.browse.position, s.db.fields, s.browse.workingTexts);
  writeBackRecord(s);
}

void stopAdding(RecordSession& s) {
  positionAtLast(s.browse, s.db.index);
  drawKeyBar(s.console, s.readOnly);
}

}  // namespace tablorix
