#include "records/record_display.h"

#include "console/screen_layout.h"
#include "dbfiles/index_room.h"
#include "records/browse_screen.h"

namespace tablorix {

bool isDeletedRecord(const RecordImage& r) { return !r.text.empty() && r.text[0] == kDeletedMarker; }

void drawCurrentRecord(RecordSession& s, std::string_view notice) {
  Console& c = s.console;
  normalPreset(c);
  clearRow(c, kMessageRow);
  drawRecordRow(c, s.browse.position, s.db.index.endPos);
  // The add and find forms take the key bar away and the add form can leave text right of
  // the value areas; a record is always shown on a whole browse screen.
  drawKeyBar(c, s.readOnly);
  clearBeyondValueAreas(c, s.db.fields);
  splitRecord(s.db.fields, s.record.text, s.browse.workingTexts);
  for (int i = 1; i <= s.db.fields.count; ++i) drawFieldValue(c, i, s.browse.workingTexts[static_cast<size_t>(i)]);
  putText(c, kMessageRow, 1, attribute::Message, Text(notice));
}

void writeBackRecord(RecordSession& s) {
  keepRoomName(s.db.indexRoom);
  s.record.text = writeDataRecord(s.db.dataFile, s.browse.recordNumber, joinFields(s.db.fields, s.browse.workingTexts));
  setEntryKeys(s.db.index, s.browse.position, s.db.fields, s.browse.workingTexts);
}

}  // namespace tablorix
