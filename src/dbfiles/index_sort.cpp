#include "dbfiles/index_sort.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/utf8_sort_folds.h"
#include "common/value_reading.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_change.h"
#include "dbfiles/field_value.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

// A field's value as one key compares it. Its sort folds stand in one text for all the values,
// in UTF-8, whose bytes compare in the order of the code points: 60 bytes for a field of 60
// letters instead of a string of 240 of its own.
struct KeyValue {
  std::optional<double> number;  // for a numeric key, when the value is a number
  size_t from = 0, size = 0;     // the value's sort folds in the text of folds
};

KeyValue keyValue(const SortKey& key, std::string_view value, const Utf8SortFolds& sortFolds, Text& folds) {
  KeyValue k;
  if (key.date) {
    k.number = dateIn(value);
  } else if (key.numeric) {
    k.number = numberIn(value, key.decimalComma);
  }
  k.from = folds.size();
  sortFolds.append(folds, value);
  k.size = folds.size() - k.from;
  return k;
}

// Below 0, 0 or above 0 as a comes before b, ties or comes after it under the key.
int compared(const SortKey& key, const KeyValue& a, const KeyValue& b, std::string_view folds) {
  if ((key.numeric || key.date) && a.number.has_value() != b.number.has_value()) return a.number ? -1 : 1;
  int c = 0;
  if (a.number && b.number) {
    c = *a.number < *b.number ? -1 : *a.number > *b.number ? 1 : 0;
  } else {
    c = folds.substr(a.from, a.size).compare(folds.substr(b.from, b.size));
  }
  return key.descending ? -c : c;
}

// The record an entry names and whether it can be shown: not deleted in the index or the data
// file, and numbered from 1 to the last record of the data file.
std::optional<std::string_view> shownRecord(const IndexTable& index, std::string_view entry, DataRecords& records) {
  if (isDeleted(entry)) return std::nullopt;
  int n = 0;
  try {
    n = entryRecordNumber(index, entry);
  } catch (const Failure&) {
    return std::nullopt;  // a number part out of range names no record
  }
  if (n < 1 || n > records.count()) return std::nullopt;
  const std::string_view record = records.at(n);
  if (isDeletedRecord(record)) return std::nullopt;
  return record;
}

}  // namespace

SortedOrder sortedPositions(const FieldTable& fields, const IndexTable& index, DataRecords& records, const CodePage& cp,
                            std::span<const SortKey> keys) {
  std::vector<int> sorted, rest;
  std::vector<KeyValue> values;  // the keys' values of each sorted entry, one after another
  Text folds;
  const Utf8SortFolds sortFolds(cp);
  for (int p = 1; p < index.endPos; ++p) {
    const std::optional<std::string_view> record = shownRecord(index, entryAt(index, p), records);
    if (!record) {
      rest.push_back(p);
      continue;
    }
    sorted.push_back(p);
    for (const SortKey& key : keys) values.push_back(keyValue(key, fieldValue(fields, *record, key.field), sortFolds, folds));
  }
  // Each entry's place among those sorted, to find its values.
  std::vector<int> order(sorted.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  const size_t k = keys.size();
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (size_t i = 0; i < k; ++i) {
      const int c =
          compared(keys[i], values[static_cast<size_t>(a) * k + i], values[static_cast<size_t>(b) * k + i], folds);
      if (c != 0) return c < 0;
    }
    return false;
  });
  SortedOrder result;
  result.shown = static_cast<int>(sorted.size());
  result.positions.reserve(sorted.size() + rest.size());
  for (const int i : order) result.positions.push_back(sorted[static_cast<size_t>(i)]);
  result.positions.insert(result.positions.end(), rest.begin(), rest.end());
  return result;
}

SortResult sortIndex(Database& db, DataRecords& records, const CodePage& cp, std::span<const SortKey> keys) {
  IndexTable& index = db.index;
  const SortedOrder order = sortedPositions(db.fields, index, records, cp, keys);
  const std::vector<int>& positions = order.positions;
  SortResult result;
  result.sorted = order.shown;
  result.atTheEnd = static_cast<int>(positions.size()) - order.shown;
  for (size_t i = 0; i < positions.size(); ++i) result.changed = result.changed || positions[i] != static_cast<int>(i) + 1;
  if (!result.changed) return result;
  Text entries;
  entries.reserve(index.entries.size());
  for (const int p : positions) entries += entryAt(index, p);
  entries += entryAt(index, index.endPos);
  index.entries = std::move(entries);
  index.changed = true;
  DatabaseChange change;
  change.index = index.entries;
  change.keepIndexBackup = true;  // the order the index had
  const ChangeMade made = commitChange(db, change);
  result.backup = made.indexBackup;
  result.afterCommit = made.afterCommit;
  return result;
}

}  // namespace tablorix
