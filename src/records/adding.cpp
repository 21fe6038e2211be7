#include "records/adding.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "records/browse_screen.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

namespace {

// Every working text of an add form is as long as the widest field a header may have.
constexpr int kAddTextLength = kMaxFieldWidth;

}  // namespace

// The index holds 3999 records: one more, and the index file would no longer load (its end
// marker must stand among the first 4000 records), so nothing can be appended.
bool indexHasRoom(const IndexTable& t) { return t.endPos < kIndexLoadLimit; }

void refuseFullIndex(Console& c) {
  clearRow(c, kMessageRow);
  setCursor(c, 2, 1);
  askKey(c, Text("The database is full: no record can be added. Press enter to continue:"), true);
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
  const int n = appendIndexEntry(s.db.index);
  s.browse.recordNumber = n;
  s.browse.position = n;
  writeBackRecord(s);
}

void stopAdding(RecordSession& s) {
  positionAtLast(s.browse, s.db.index);
  drawKeyBar(s.console, s.readOnly);
}

}  // namespace tablorix
