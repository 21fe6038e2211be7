/*
 * Prints the load report line by line from row 6; later lines follow the cursor, so the order of
 * calls is the layout.
 */
#include "control/load_report.h"

namespace tablorix {

namespace {

void printNumberLine(Console& c, const Text& text, long n) {
  printText(c, text + formatNumber(n));
  printLine(c);
}

}  // namespace

void reportHeaderLoading(Console& c) {
  setCursor(c, 6, 1, false);
  printLine(c, "Loading HDR file");
}

void reportHeaderCounts(Console& c, int fieldCount, int recordLength, int entryLength) {
  printNumberLine(c, "Number of fields per record:", fieldCount);
  printNumberLine(c, "Length of data records:     ", recordLength);
  printNumberLine(c, "Length of index records:    ", entryLength);
}

void reportIndexLoading(Console& c) {
  printLine(c);
  printText(c, "Loading INX file");
}

// The label's 16 characters end at column 16, so each count overwrites the last from column 18
// until reportIndexEnd ends the line.
void reportIndexProgress(Console& c, int count) {
  setCursor(c, {}, 18);
  printText(c, formatNumber(count));
}

void reportIndexEnd(Console& c) { printLine(c); }

void reportRecordCount(Console& c, int records, long bytesFree) {
  printText(c, "Records in database:        " + formatNumber(records));
  // Pads to column 40; past it the guard keeps a negative difference from becoming a huge size_t.
  if (c.screen.cursor.column < 40) printText(c, Text(static_cast<size_t>(40 - c.screen.cursor.column), ' '));
  printText(c, formatNumber(bytesFree) + " bytes free.");
  printLine(c);
}

void reportFatal(Console& c, const Text& message) {
  printLine(c, message);
  beep(c);
}

}  // namespace tablorix
