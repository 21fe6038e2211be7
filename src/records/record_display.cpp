#include "records/record_display.h"

#include "console/screen_layout.h"
#include "records/adding.h"
#include "records/browse_screen.h"

namespace tablorix {

namespace {

bool isAddOutcome(EditorOutcome o) { return o == EditorOutcome::F2 || o == EditorOutcome::AltA; }
bool isUndoOutcome(EditorOutcome o) { return o == EditorOutcome::F5 || o == EditorOutcome::AltU; }

void drawRecord(RecordSession& s) {
  Console& c = s.console;
  normalPreset(c);
  clearRow(c, kMessageRow);
  drawRecordRow(c, s.browse.position, s.db.index.endPos);
  // The add and find forms take the key bar away and the add form can leave text right of
  // the value areas; a record is always shown on a whole browse screen.
  drawKeyBar(c);
  clearBeyondValueAreas(c, s.db.fields);
  splitRecord(s.db.fields, s.record.text, s.browse.workingTexts);
  for (int i = 1; i <= s.db.fields.count; ++i) drawFieldValue(c, i, s.browse.workingTexts[static_cast<size_t>(i)]);
}

}  // namespace

void showCurrentRecord(RecordSession& s, EditorCommands& commands, std::string_view notice) {
  for (;;) {
    if (!s.record.text.empty() && s.record.text[0] == kDeletedMarker) return;
    drawRecord(s);
    putText(s.console, kMessageRow, 1, attribute::Message, Text(notice));
    notice = {};
    FieldEditor run;
    const EditorOutcome outcome = runEditor(run, EditorMode::Edit, editorView(s), commands);
    if (isAddOutcome(outcome)) {
      addRecords(s, commands);
      return;
    }
    if (isUndoOutcome(outcome)) continue;
    if (run.changed) writeBackRecord(s);
    return;
  }
}

void writeBackRecord(RecordSession& s) {
  s.record.text = writeDataRecord(s.db.dataFile, s.browse.recordNumber, joinFields(s.db.fields, s.browse.workingTexts));
  setEntryKeys(s.db.index, s.browse.position, s.db.fields, s.browse.workingTexts);
}

}  // namespace tablorix
