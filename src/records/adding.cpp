#include "records/adding.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/program.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

// Every working text of an add form is as long as the widest field a header may have.
inline constexpr int kAddTextLength = kMaxFieldWidth;

static void drawBlankForm(Program& p) {
  clearBeyondValueAreas(p);
  for (int i = 1; i <= p.fields.count; ++i) {
    Text& t = p.browse.workingTexts[static_cast<size_t>(i)];
    t.assign(kAddTextLength, ' ');
    p.console.screen.writeAttribute = 0x70;
    putText(p.console, i + 2, 14, 0x70, substring(t, 1, p.fields.fields[static_cast<size_t>(i)].width));
  }
}

// The index has no slot left for the end marker to move into: nothing can be appended.
static void refuseFullIndex(Program& p) {
  clearRow(p, 2);
  setCursor(p.console, 2, 1);
  askKey(p, Text("The database is full: no record can be added. Press enter to continue:"), true);
}

static EditorOutcome stopAdding(Program& p, EditorOutcome outcome) {
  positionAtLast(p);
  drawKeyBar(p);
  return outcome;
}

static void appendForm(Program& p) {
  const int n = appendIndexEntry(p);
  p.browse.recordNumber = n;
  p.browse.position = n;
  writeBackRecord(p);
}

EditorOutcome addRecords(Program& p) {
  for (;;) {
    if (p.index.endPos >= kIndexSlots) {
      refuseFullIndex(p);
      return stopAdding(p, 27);
    }
    p.browse.position = p.index.endPos;
    drawRecordRow(p, p.browse.position, p.index.endPos);
    drawKeysMessage(p);
    clearRow(p, 25);
    EditorOutcome outcome;
    do {
      drawBlankForm(p);
      outcome = runEditor(p, EditorMode::Add);
    } while (outcome == 22 || outcome == 63);
    if (outcome == 27 || !p.editor.changed) return stopAdding(p, outcome);
    appendForm(p);
  }
}

}  // namespace tablorix
