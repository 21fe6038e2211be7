/*
 * Draws the parts of the browse screen that do not depend on which record is shown, taking labels,
 * widths and columns from the field table.
 */
#include "records/browse_screen.h"

#include "console/screen_layout.h"

namespace tablorix {

void drawFieldRows(Console& c, const FieldTable& fields) {
  // Stops at kMaxFields even if the table's count is larger.
  for (int i = 1; i <= fields.count && i <= kMaxFields; ++i) drawFieldRow(c, i, fieldAt(fields, i).label, fieldAt(fields, i).width);
}

void clearBeyondValueAreas(Console& c, const FieldTable& fields) {
  for (int i = 1; i <= fields.count && i <= kMaxFields; ++i) clearBeyondValueArea(c, i, fieldAt(fields, i).lastColumn);
}

void drawBrowseFrame(RecordSession& s) {
  drawTitleRow(s.console, s.databaseName);
  drawKeyBar(s.console, s.readOnly);
  drawFieldRows(s.console, s.db.fields);
}

void repaintBrowseScreen(RecordSession& s) {
  normalPreset(s.console);
  // Must precede the frame, which it would otherwise wipe.
  clearScreen(s.console);
  drawBrowseFrame(s);
}

}  // namespace tablorix
