#include "control/load_report.h"

#include "control/program.h"

namespace tablorix {

static void printNumberLine(Program& p, const Text& text, long n) {
  printText(p.console, text + formatNumber(n));
  printLine(p.console);
}

void reportHeaderLoading(Program& p) {
  setCursor(p.console, 6, 1, false);
  printLine(p.console, "Loading HDR file");
}

void reportHeaderCounts(Program& p, int fieldCount, int recordLength, int entryLength) {
  printNumberLine(p, "Number of fields per record:", fieldCount);
  printNumberLine(p, "Length of data records:     ", recordLength);
  printNumberLine(p, "Length of index records:    ", entryLength);
}

void reportIndexLoading(Program& p) {
  printLine(p.console);
  printText(p.console, "Loading INX file");
}

void reportIndexProgress(Program& p, int count) {
  setCursor(p.console, {}, 18);
  printText(p.console, formatNumber(count));
}

void reportIndexEnd(Program& p) { printLine(p.console); }

// The free figure is the room the in-memory index still has, in bytes: what the database can
// still grow by before adding is refused.
static long bytesFree(const Program& p) {
  return static_cast<long>(kIndexSlots - p.index.endPos) * p.index.entryLength;
}

void reportRecordCount(Program& p, int records) {
  Console& c = p.console;
  printText(c, "Records in database:        " + formatNumber(records));
  if (c.screen.cursor.column < 40) printText(c, Text(static_cast<size_t>(40 - c.screen.cursor.column), ' '));
  printText(c, formatNumber(bytesFree(p)) + " bytes free.");
  printLine(c);
}

void reportFatal(Program& p, const Text& message) {
  printLine(p.console, message);
  beep(p.console);
  p.fatalMessage = message;
  p.exitStatus = exit_status::Refused;
  resumeBrowsing(BrowseStep::Shutdown);
}

}  // namespace tablorix
