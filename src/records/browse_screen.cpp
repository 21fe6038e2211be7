#include "records/browse_screen.h"

#include "console/screen_layout.h"

namespace tablorix {

void drawFieldRows(Console& c, const FieldTable& fields) {
  for (int i = 1; i <= fields.count && i <= kMaxFields; ++i) drawFieldRow(c, i, fieldAt(fields, i).label, fieldAt(fields, i).width);
}

void clearBeyondValueAreas(Console& c, const FieldTable& fields) {
  for (int i = 1; i <= fields.count && i <= kMaxFields; ++i) clearBeyondValueArea(c, i, fieldAt(fields, i).lastColumn);
}

void drawBrowseFrame(Console& c, const FieldTable& fields, const Text& databaseName) {
  drawTitleRow(c, databaseName);
  drawKeyBar(c);
  drawFieldRows(c, fields);
}

void repaintBrowseScreen(Console& c, const FieldTable& fields, const Text& databaseName) {
  normalPreset(c);
  clearScreen(c);
  drawBrowseFrame(c, fields, databaseName);
}

}  // namespace tablorix
