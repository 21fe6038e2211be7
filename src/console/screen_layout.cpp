/*
 * Puts the pieces of the browse screen and the help rows at fixed places through putText. Changing
 * texts are mostly padded to a fixed width, so that a shorter one covers what stood there before.
 * drawFieldValue does not pad: it relies on drawFieldRow having blanked the value area.
 */
#include "console/screen_layout.h"

#include <algorithm>
#include <cstdio>

#include "console/help_screen.h"

namespace tablorix {

namespace {

// A negative count gives no blanks; cast unchecked, it would become a huge size.
Text blanks(int n) { return Text(static_cast<size_t>(std::max(0, n)), ' '); }

constexpr unsigned char kLabelSeparator = 199;

}  // namespace

void clearRow(Console& c, int row) { putText(c, row, 1, attribute::Normal, blanks(79)); }

void clearRowsFrom2(Console& c) {
  for (int row = 2; row <= kScreenRows; ++row) clearRow(c, row);
}

void drawRecordRow(Console& c, int position, int endPos) {
  // The blank stands where a minus sign would: 7 gives " 7", -1 gives "-1".
  Text number = position < 0 ? "" : " ";
  number += std::to_string(position);
  // With endPos 10, position 9 is the last; otherwise seven blanks wipe an earlier marker.
  const Text marker = position >= endPos - 1 ? " (last)" : blanks(7);
  putText(c, 1, 1, attribute::RowOne, "Record #" + leftJustify(number, 9) + marker + " ");
}

void drawTitleRow(Console& c, const Text& databaseName) {
  putText(c, 1, 26, attribute::RowOne, "Data Base - " + leftJustify(databaseName, 17));
  const std::tm t = c.backend->localTime();
  char when[64];
  std::snprintf(when, sizeof when, "Date %02d-%02d-%04d  Time %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  // Drawn after the name, whose text runs from column 26 to 54: the date takes over at 50, so 12
  // characters of the name show.
  putText(c, 1, 50, attribute::RowOne, leftJustify(when, 30));
}

void drawKeyBar(Console& c, bool readOnly) {
  clearRow(c, kKeyBarRow);
  for (int i = 1; i <= 10; ++i) {
    const KeyBarSlot& slot = kKeyBar[static_cast<size_t>(i - 1)];
    const Text label = readOnly && slot.changesRecords ? Text() : Text(slot.label);
    // Slots are 8 columns apart: F1's digit is at column 1, F10's at 73 with its label in 74 to
    // 79.
    putText(c, kKeyBarRow, 8 * i - 7, c.scheme.keyDigitAttribute, Text(1, slot.digit));
    putText(c, kKeyBarRow, 8 * i - 6, c.scheme.keyLabelAttribute, leftJustify(label + "   ", 6));
  }
}

void drawFieldRow(Console& c, int field, const Text& label, int width) {
  putText(c, field + 2, 1, attribute::Label, label + static_cast<char>(kLabelSeparator));
  putText(c, field + 2, kFirstValueColumn, attribute::ValueArea, blanks(width));
}

void drawFieldValue(Console& c, int field, const Text& text) {
  putText(c, field + 2, kFirstValueColumn, attribute::ValueArea, text);
}

void clearBeyondValueArea(Console& c, int field, int lastColumn) {
  const int firstFree = lastColumn + 1;
  // A last column of 43 clears 44 to 79; one of 79 leaves nothing to clear, and the lower bound
  // protects the label.
  if (firstFree >= kFirstValueColumn && firstFree < 80) putText(c, field + 2, firstFree, attribute::Normal, blanks(80 - firstFree));
}

void drawKeysMessage(Console& c) {
  putText(c, kMessageRow, 1, attribute::Message,
          "Keys: PgDn accepts new record, Enter skips to next field, ESCape stops adding");
}

void drawHelpRows(Console& c, std::span<const HelpLine> rows) {
  int row = 1;
  for (const HelpLine& line : rows) putText(c, row++, 1, line.attribute, leftJustify(line.text, 79));
}

}  // namespace tablorix
