#include "rows/record_changes.h"

#include <algorithm>
#include <string_view>

#include "dbfiles/index_repair.h"
#include "rows/indexed_records.h"

namespace tablorix {

namespace {

// Record n of the data, which is made to reach it (with code 0, as a record never written reads)
// where an entry names a record past the end of the file.
std::span<char> recordPlace(Text& data, int n, int length) {
  const size_t at = static_cast<size_t>(n - 1) * static_cast<size_t>(length);
  if (data.size() < at + static_cast<size_t>(length)) data.resize(at + static_cast<size_t>(length), '\0');
  return std::span<char>(data).subspan(at, static_cast<size_t>(length));
}

}  // namespace

std::vector<int> selectedPositions(const Database& db, DataRecords& records, const Selection& selection) {
  std::vector<int> positions;
  forEachIndexedRecord(db, records, [&](const IndexedRecord& r) {
    if (!r.deleted && selection.matches(db.fields, r.record)) positions.push_back(r.position);
  });
  return positions;
}

void deleteRecordsAt(IndexTable& index, int recordLength, Text& data, std::span<const int> positions) {
  for (const int p : positions) {
    const int n = entryRecordNumber(index, entryAt(index, p));
    const std::span<char> place = recordPlace(data, n, recordLength);
    std::fill(place.begin(), place.end(), kDeletedMarker);
    markEntryDeleted(index, p);
  }
}

void applyUpdate(const FieldTable& fields, IndexTable& index, Text& data, std::string_view records,
                 std::span<const int> numbers, const std::function<int(int)>& positionOf, Text& appended,
                 UpdateCounts& counts) {
  const size_t length = static_cast<size_t>(fields.recordLength);
  WorkingTexts keys;
  for (size_t r = 0; r < numbers.size(); ++r) {
    const std::string_view row = records.substr(r * length, length);
    const int n = numbers[r];
    if (n == 0) {
      appended += row;
      ++counts.added;
      continue;
    }
    const int position = positionOf(n);
    if (row.front() == kDeletedMarker) {
      const int at[] = {position};
      deleteRecordsAt(index, fields.recordLength, data, at);
      ++counts.deleted;
      continue;
    }
    const std::span<char> place = recordPlace(data, n, fields.recordLength);
    if (std::string_view(place.data(), place.size()) == row) {
      ++counts.unchanged;
      continue;
    }
    std::copy(row.begin(), row.end(), place.begin());
    keyTextsOf(fields, row, keys);
    setEntryKeys(index, position, fields, keys);
    ++counts.changed;
  }
}

}  // namespace tablorix
