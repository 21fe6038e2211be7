/*
 * Applies deletions and updates to the index in memory at once, while changed data records are
 * gathered as views and merged with the old file block by block. All writeOver() and
 * deleteRecord() calls must come before the first nextBlock(), which sorts them and fixes the new
 * file's size.
 */
#include "rows/record_changes.h"

#include <algorithm>
#include <string_view>

#include "dbfiles/index_repair.h"
#include "rows/indexed_records.h"

namespace tablorix {

std::vector<int> selectedPositions(const Database& db, DataRecords& records, const Selection& selection) {
  std::vector<int> positions;
  forEachIndexedRecord(db, records, [&](const IndexedRecord& r) {
    if (!r.deleted && selection.matches(db.fields, r.record)) positions.push_back(r.position);
  });
  return positions;
}

RecordsWrittenOver::RecordsWrittenOver(int recordLength)
    : length_(recordLength), deleted_(static_cast<size_t>(recordLength), kDeletedMarker) {}

void RecordsWrittenOver::writeOver(int n, std::string_view record) { over_.emplace_back(n, record); }

std::string_view RecordsWrittenOver::nextBlock(DataRecords& old) {
  if (next_ == 0) {
    // Stable, so that of several writes to one record the last is copied last and wins.
    std::stable_sort(over_.begin(), over_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bytes_ = std::max(old.bytes(), over_.empty() ? 0L : over_.back().first * length_);
    next_ = 1;
  }
  const long from = (next_ - 1) * length_;
  // Whole records, and at least one however long: a length of 100 gives 2621 records, 262100
  // bytes.
  const long size = std::min(bytes_ - from, std::max(1L, kBlockBytes / length_) * length_);
  if (size <= 0) return {};
  block_.resize(static_cast<size_t>(size));
  // Rounded up to count a last record cut short: 250 bytes at length 100 are 3 records, the third
  // copied for 50 bytes.
  const long count = (size + length_ - 1) / length_;
  for (long i = 0; i < count; ++i) {
    const long n = next_ + i;
    const std::string_view record = old.at(n);  // read on as code 0 past the end
    std::copy_n(record.data(), std::min(length_, size - i * length_), block_.data() + i * length_);
  }
  for (; nextOver_ < over_.size() && over_[nextOver_].first < next_ + count; ++nextOver_) {
    const auto& [n, record] = over_[nextOver_];
    std::copy_n(record.data(), length_, block_.data() + (n - next_) * length_);
  }
  next_ += count;
  return block_;
}

void deleteRecordsAt(IndexTable& index, RecordsWrittenOver& data, std::span<const int> positions) {
  for (const int p : positions) {
    data.deleteRecord(entryRecordNumber(index, entryAt(index, p)));
    markEntryDeleted(index, p);
  }
}

// Rows are compared with the old file, not with changes already gathered in data.
UpdateCounts applyUpdate(const FieldTable& fields, IndexTable& index, DataRecords& old, RecordsWrittenOver& data,
                         const ImportRows& rows, const std::function<int(int)>& positionOf, Text& appended) {
  UpdateCounts counts;
  const size_t length = static_cast<size_t>(fields.recordLength);
  WorkingTexts keys;
  for (size_t r = 0; r < rows.numbers.size(); ++r) {
    const std::string_view row = std::string_view(rows.records).substr(r * length, length);
    const int n = rows.numbers[r];
    if (n == 0) {
      appended += row;
      ++counts.added;
      continue;
    }
    const int position = positionOf(n);
    // The marker as first byte means deletion, so this is settled before the row could be compared
    // or stored as values.
    if (row.front() == kDeletedMarker) {
      const int at[] = {position};
      deleteRecordsAt(index, data, at);
      ++counts.deleted;
      continue;
    }
    if (old.at(n) == row) {
      ++counts.unchanged;
      continue;
    }
    // Stores a view into rows.records, hence rows must outlive the last block.
    data.writeOver(n, row);
    keyTextsOf(fields, row, keys);
    setEntryKeys(index, position, fields, keys);
    ++counts.changed;
  }
  return counts;
}

}  // namespace tablorix
