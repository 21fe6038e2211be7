#include "records/record_display.h"

#include "console/screen_layout.h"
#include "control/program.h"
#include "records/adding.h"

namespace tablorix {

static bool isAddOutcome(EditorOutcome o) { return o == 60 || o == 30; }
static bool isUndoOutcome(EditorOutcome o) { return o == 63 || o == 22; }

void showCurrentRecord(Program& p) {
  for (;;) {
    if (!p.record.text.empty() && p.record.text[0] == kDeletedMarker) return;
    normalPreset(p.console);
    clearRow(p, 2);
    drawRecordRow(p, p.browse.position, p.index.endPos);
    // The add and find forms take the key bar away and the add form can leave text right of
    // the value areas; a record is always shown on a whole browse screen.
    drawKeyBar(p);
    clearBeyondValueAreas(p);
    splitRecord(p);
    for (int i = 1; i <= p.fields.count; ++i) {
      p.console.screen.writeAttribute = 0x70;
      putText(p.console, i + 2, 14, 0x70, p.browse.workingTexts[static_cast<size_t>(i)]);
    }
    const EditorOutcome outcome = runEditor(p, EditorMode::Edit);
    if (p.editor.returnedFromMenu) {
      // Adding chosen at the menu this run opened: the record's changes were given up then.
      if (outcome == 30) addRecords(p);
      return;
    }
    if (isAddOutcome(outcome)) {
      addRecords(p);
      return;
    }
    if (isUndoOutcome(outcome)) continue;
    if (p.editor.changed) writeBackRecord(p);
    return;
  }
}

void writeBackRecord(Program& p) {
  writeRecord(p, p.browse.recordNumber, joinFields(p));
  setEntryKeys(p, p.browse.position);
}

}  // namespace tablorix
