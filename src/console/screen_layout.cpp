#include "console/screen_layout.h"

#include <algorithm>
#include <cstdio>

#include "console/help_screen.h"
#include "control/program.h"

namespace tablorix {

// Every drawing routine sets the write attribute to what it writes with.
static void draw(Program& p, int row, int column, int attribute, const Text& text) {
  p.console.screen.writeAttribute = static_cast<std::uint8_t>(attribute);
  putText(p.console, row, column, attribute, text);
}

static Text blanks(int n) { return Text(static_cast<size_t>(std::max(0, n)), ' '); }

void clearRow(Program& p, int row) { draw(p, row, 1, 7, blanks(79)); }

void clearRowsFrom2(Program& p) {
  for (int row = 2; row <= kScreenRows; ++row) clearRow(p, row);
}

void drawRecordRow(Program& p, int position, int endPos) {
  const Text number = (position < 0 ? "" : " ") + std::to_string(position);
  const Text marker = position >= endPos - 1 ? " (last)" : blanks(7);
  draw(p, 1, 1, 15, "Record #" + leftJustify(number, 9) + marker + " ");
}

void drawTitleRow(Program& p, const Text& databaseName) {
  draw(p, 1, 26, 15, "Data Base - " + leftJustify(databaseName, 17));
  const std::tm t = p.console.backend->localTime();
  char when[64];
  std::snprintf(when, sizeof when, "Date %02d-%02d-%04d  Time %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  draw(p, 1, 50, 15, leftJustify(when, 30));
}

void drawKeyBar(Program& p) {
  clearRow(p, 25);
  const ColourScheme& scheme = p.console.scheme;
  for (int i = 1; i <= 10; ++i) {
    const KeyBarSlot& slot = kKeyBar[static_cast<size_t>(i - 1)];
    draw(p, 25, 8 * i - 7, scheme.keyDigitAttribute, Text(1, slot.digit));
    draw(p, 25, 8 * i - 6, scheme.keyLabelAttribute, leftJustify(Text(slot.label) + "   ", 6));
  }
  p.console.screen.writeAttribute = scheme.normalAttribute;
}

void drawFieldRows(Program& p) {
  for (int i = 1; i <= p.fields.count && i <= kMaxFields; ++i) {
    const FieldDef& f = p.fields.fields[static_cast<size_t>(i)];
    draw(p, i + 2, 1, 1, f.label + static_cast<char>(199));
    draw(p, i + 2, 14, 0x70, blanks(f.width));
  }
}

void clearBeyondValueAreas(Program& p) {
  for (int i = 1; i <= p.fields.count && i <= kMaxFields; ++i) {
    const int firstFree = p.fields.fields[static_cast<size_t>(i)].lastColumn + 1;
    if (firstFree >= 14 && firstFree < 80) draw(p, i + 2, firstFree, 7, blanks(80 - firstFree));
  }
}

void drawBrowseFrame(Program& p) {
  drawTitleRow(p, p.browse.databaseName);
  drawKeyBar(p);
  drawFieldRows(p);
}

void drawKeysMessage(Program& p) {
  draw(p, 2, 1, 4, "Keys: PgDn accepts new record, Enter skips to next field, ESCape stops adding");
}

}  // namespace tablorix
