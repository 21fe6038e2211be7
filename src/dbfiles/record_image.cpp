#include "dbfiles/record_image.h"

#include <algorithm>

#include "dbfiles/index_table.h"
#include "dbfiles/kept_copy.h"

namespace tablorix {

Text readDataRecord(const RecordFile& data, int n) { return readRecordAt(data, n); }

// A record written past the end of the file leaves the records between as the file system
// leaves them: reading as code 0, as they did before, so no other record changes.
Text writeDataRecord(RecordFile& data, int n, const Text& text) {
  Text record = leftJustify(text, data.recordLength);
  checkBeforeWrite(data, n, record);
  writeRecordAt(data, n, record);
  syncRecordFile(data);
  return record;
}

std::string_view recordIn(std::string_view data, long n, int length, Text& padded) {
  const size_t size = static_cast<size_t>(length);
  const std::string_view record = data.substr(std::min(data.size(), static_cast<size_t>(n - 1) * size), size);
  if (record.size() == size) return record;
  padded.assign(record);
  padded.resize(size, '\0');
  return padded;
}

Text writeDeletedRecord(RecordFile& data, int n) {
  return writeDataRecord(data, n, Text(static_cast<size_t>(data.recordLength), kDeletedMarker));
}

void splitRecord(const FieldTable& fields, const Text& record, WorkingTexts& texts) {
  int at = 1;
  for (int i = 1; i <= fields.count; ++i) {
    const int width = fieldAt(fields, i).width;
    texts[static_cast<size_t>(i)] = leftJustify(substring(record, at, width), width);
    at += width;
  }
}

Text joinFields(const FieldTable& fields, const WorkingTexts& texts) {
  Text joined;
  joined.reserve(static_cast<size_t>(fields.recordLength));
  for (int i = 1; i <= fields.count; ++i) {
    const Text& t = texts[static_cast<size_t>(i)];
    const size_t width = static_cast<size_t>(std::max(0, fieldAt(fields, i).width));
    const size_t kept = std::min(t.size(), width);
    joined.append(t, 0, kept).append(width - kept, ' ');  // as leftJustify, without a copy of each text
  }
  return joined;
}

}  // namespace tablorix
