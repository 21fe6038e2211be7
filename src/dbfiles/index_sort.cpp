#include "dbfiles/index_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/utf8_sort_folds.h"
#include "common/value_reading.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_change.h"
#include "dbfiles/field_value.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

// A field's value as one key compares it: its bytes in one text for all the values (their folds
// are compared without being made), and for a numeric key the number, when it is one.
struct KeyValue {
  double number = 0;
  std::uint32_t from = 0;
  std::uint32_t size : 31 = 0;
  std::uint32_t isNumber : 1 = 0;
};

// The most bytes a key's value can take: the field's width, within the record.
size_t widest(const FieldTable& fields, const SortKey& key) {
  const int width = fieldAt(fields, key.field).width;
  return static_cast<size_t>(width >= 0 ? std::min(width, fields.recordLength) : fields.recordLength);
}

// The value taken at `at` of values, which has the room for it.
KeyValue keyValue(const SortKey& key, std::string_view value, Text& values, size_t at) {
  KeyValue k;
  std::optional<double> number;
  if (key.date) {
    number = dateIn(value);
  } else if (key.numeric) {
    number = numberIn(value, key.decimalComma);
  }
  k.number = number.value_or(0);
  k.isNumber = number.has_value();
  k.from = static_cast<std::uint32_t>(at);
  k.size = static_cast<std::uint32_t>(value.size()) & 0x7fffffffu;
  std::memcpy(values.data() + at, value.data(), value.size());
  return k;
}

// Below 0, 0 or above 0 as a comes before b, ties or comes after it under the key.
int compared(const SortKey& key, const KeyValue& a, const KeyValue& b, std::string_view values,
             const Utf8SortFolds& sortFolds) {
  if ((key.numeric || key.date) && a.isNumber != b.isNumber) return a.isNumber ? -1 : 1;
  int c = 0;
  if (a.isNumber && b.isNumber) {
    c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  } else {
    c = sortFolds.compare({values.data() + a.from, a.size}, {values.data() + b.from, b.size});
  }
  return key.descending ? -c : c;
}

// An entry to sort: where it stands in the index, where its keys' values are, and numbers that
// order it as its first key does where they differ (the lead of a text's folds, turned round for
// a descending key; the same for every entry under a numeric key or a date).
struct Ranked {
  Utf8SortFolds::Lead lead{};
  int position = 0;
  int values = 0;
};

Utf8SortFolds::Lead leadOf(const SortKey& key, std::string_view value, const Utf8SortFolds& sortFolds) {
  if (key.numeric || key.date) return {};
  Utf8SortFolds::Lead lead = sortFolds.lead(value);
  if (key.descending)
    for (std::uint64_t& word : lead) word = ~word;
  return lead;
}

// Whether an entry may name a record that can be shown, by the entry alone: not deleted, and
// numbered from 1 to the last record of the data file; its record number, or 0.
int namedRecord(const IndexTable& index, std::string_view entry, long records) {
  if (isDeleted(entry)) return 0;
  int n = 0;
  try {
    n = entryRecordNumber(index, entry);
  } catch (const Failure&) {
    return 0;  // a number part out of range names no record
  }
  return n >= 1 && n <= records ? n : 0;
}

}  // namespace

SortedOrder sortedPositions(const FieldTable& fields, const IndexTable& index, DataRecords& records, const CodePage& cp,
                            std::span<const SortKey> keys) {
  // The entries that name a record, visited in the order of the records, so that the data file
  // is read on from block to block whatever order the index is in.
  struct Named {
    int record, position;
  };
  std::vector<Named> named;
  std::vector<int> rest;
  named.reserve(static_cast<size_t>(std::max(0, index.endPos - 1)));
  for (int p = 1; p < index.endPos; ++p) {
    const int n = namedRecord(index, entryAt(index, p), records.count());
    if (n == 0) {
      rest.push_back(p);
    } else {
      named.push_back({n, p});
    }
  }
  const auto byRecord = [](const Named& a, const Named& b) { return a.record < b.record; };
  if (!std::is_sorted(named.begin(), named.end(), byRecord)) std::sort(named.begin(), named.end(), byRecord);
  size_t width = 0;
  for (const SortKey& key : keys) width += widest(fields, key);
  Text text(named.size() * width, '\0');  // the values of the keys, entry after entry
  size_t taken = 0;
  std::vector<KeyValue> values;  // the keys' values of each sorted entry, one after another
  values.reserve(named.size() * keys.size());
  std::vector<Ranked> ranked;
  ranked.reserve(named.size());
  const Utf8SortFolds sortFolds(cp);
  for (const Named& e : named) {
    const std::string_view record = records.at(e.record);
    if (isDeletedRecord(record)) {
      rest.push_back(e.position);
      continue;
    }
    const size_t at = values.size();
    for (const SortKey& key : keys) {
      values.push_back(keyValue(key, fieldValue(fields, record, key.field), text, taken));
      taken += values.back().size;
    }
    const std::string_view first(text.data() + values[at].from, values[at].size);
    ranked.push_back({leadOf(keys[0], first, sortFolds), e.position, static_cast<int>(at)});
  }
  std::sort(rest.begin(), rest.end());
  // Entries that tie under every key keep the order they had.
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
    for (size_t i = 0; i < a.lead.size(); ++i)
      if (a.lead[i] != b.lead[i]) return a.lead[i] < b.lead[i];
    for (size_t i = 0; i < keys.size(); ++i) {
      const int c = compared(keys[i], values[static_cast<size_t>(a.values) + i], values[static_cast<size_t>(b.values) + i],
                             text, sortFolds);
      if (c != 0) return c < 0;
    }
    return a.position < b.position;
  });
  SortedOrder result;
  result.shown = static_cast<int>(ranked.size());
  result.positions.reserve(ranked.size() + rest.size());
  for (const Ranked& r : ranked) result.positions.push_back(r.position);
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
