#include "dbfiles/index_sort.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/utf8_sort_folds.h"
#include "common/value_reading.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_change.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

// A value as a numeric key or a date compares it: the number, when it is one.
struct Number {
  double value = 0;
  bool is = false;
};

Number numberOf(const SortKey& key, std::string_view value) {
  if (!key.date) {
    const std::optional<double> n = numberIn(value, key.decimalComma);
    return {n.value_or(0), n.has_value()};
  }
  const auto day = dateIn(value);
  return {day ? static_cast<double>(*day) : 0, day.has_value()};
}

bool comparesNumbers(const SortKey& key) { return key.numeric || key.date; }

// Below 0, 0 or above 0 as a comes before b, ties or comes after it under the key: their texts
// (their folds compared without being made), or for a numeric key their numbers.
int compared(const SortKey& key, std::string_view a, std::string_view b, const Number* x, const Number* y,
             const Utf8SortFolds& sortFolds) {
  if (comparesNumbers(key) && x->is != y->is) return x->is ? -1 : 1;
  int c = 0;
  if (comparesNumbers(key) && x->is && y->is) {
    c = x->value < y->value ? -1 : x->value > y->value ? 1 : 0;
  } else {
    c = sortFolds.compare(a, b);
  }
  return key.descending ? -c : c;
}

// An entry to sort: where it stands in the index, the record it names (whose values the records
// keep), and numbers that order it as its first key does where they differ (the lead of a text's
// folds, turned round for a descending key; the same for every entry under a numeric key or a
// date).
struct Ranked {
  Utf8SortFolds::Lead lead{};
  int position = 0;
  int record = 0;
};

Utf8SortFolds::Lead leadOf(const SortKey& key, std::string_view value, const Utf8SortFolds& sortFolds) {
  if (comparesNumbers(key)) return {};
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

std::vector<int> fieldsOf(std::span<const SortKey> keys) {
  std::vector<int> fields;
  for (const SortKey& key : keys) fields.push_back(key.field);
  return fields;
}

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
  // What the weighing of the index read is kept; the rest is read now.
  records.keepValues(fields, fieldsOf(keys));
  const size_t k = keys.size();
  // The numbers of the values of record n under numeric keys and dates: n * k + i.
  std::vector<Number> numbers;
  if (std::any_of(keys.begin(), keys.end(), comparesNumbers)) numbers.resize(static_cast<size_t>(records.count() + 1) * k);
  std::vector<Ranked> ranked;
  ranked.reserve(named.size());
  const Utf8SortFolds sortFolds(cp);
  for (const Named& e : named) {
    if (records.keptDeleted(e.record)) {
      rest.push_back(e.position);
      continue;
    }
    for (size_t i = 0; i < k; ++i)
      if (comparesNumbers(keys[i])) numbers[e.record * k + i] = numberOf(keys[i], records.keptValue(e.record, i));
    ranked.push_back({leadOf(keys[0], records.keptValue(e.record, 0), sortFolds), e.position, e.record});
  }
  std::sort(rest.begin(), rest.end());
  // Entries that tie under every key keep the order they had.
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
    for (size_t i = 0; i < a.lead.size(); ++i)
      if (a.lead[i] != b.lead[i]) return a.lead[i] < b.lead[i];
    for (size_t i = 0; i < k; ++i) {
      const size_t x = static_cast<size_t>(a.record) * k + i, y = static_cast<size_t>(b.record) * k + i;
      const int c = compared(keys[i], records.keptValue(a.record, i), records.keptValue(b.record, i),
                             numbers.empty() ? nullptr : &numbers[x], numbers.empty() ? nullptr : &numbers[y], sortFolds);
      if (c != 0) return c < 0;
    }
    return a.position < b.position;
  });
  records.dropKeptValues();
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
