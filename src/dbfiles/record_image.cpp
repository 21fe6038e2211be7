#include "dbfiles/record_image.h"

#include "common/failure.h"
#include "control/program.h"
#include "dbfiles/file_names.h"

namespace tablorix {

static const FieldDef& field(const Program& p, int i) { return p.fields.fields[static_cast<size_t>(i)]; }

void openDataFile(Program& p, const Text& name) {
  openRecordFile(p.record.file, databaseFile(name, ".DTA"), p.fields.recordLength, site::DataOpen);
}

void readRecord(Program& p, int n) { p.record.text = readRecordAt(p.record.file, n); }

Text readRecords(Program& p, int first, int count) { return readRecordsAt(p.record.file, first, count); }

// A record written past the end of the file leaves the records between as the file system
// leaves them: reading as code 0, as they did before, so no other record changes.
void writeRecord(Program& p, int n, const Text& text) {
  p.record.text = leftJustify(text, p.fields.recordLength);
  writeRecordAt(p.record.file, n, p.record.text);
  syncRecordFile(p.record.file);
}

void writeDeletedRecord(Program& p, int n) {
  writeRecord(p, n, Text(static_cast<size_t>(p.fields.recordLength), kDeletedMarker));
}

void splitRecord(Program& p) {
  int at = 1;
  for (int i = 1; i <= p.fields.count; ++i) {
    const int width = field(p, i).width;
    p.browse.workingTexts[static_cast<size_t>(i)] = leftJustify(substring(p.record.text, at, width), width);
    at += width;
  }
}

Text joinFields(const Program& p) {
  Text joined;
  for (int i = 1; i <= p.fields.count; ++i) {
    joined += leftJustify(p.browse.workingTexts[static_cast<size_t>(i)], field(p, i).width);
  }
  return joined;
}

}  // namespace tablorix
