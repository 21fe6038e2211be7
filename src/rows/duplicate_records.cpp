#include "rows/duplicate_records.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "common/utf8_sort_folds.h"
#include "common/value_reading.h"
#include "dbfiles/field_value.h"
#include "rows/indexed_records.h"

namespace tablorix {

namespace {

// The bytes that stand for a record under the keys: for each key a tag, the length and the
// value, so that no two different values run together the same.
void appendKeyOf(std::string& out, const FieldTable& fields, const Utf8SortFolds& folds, std::string_view record,
                 const SortKey& key) {
  std::string_view value = fieldValue(fields, record, key.field);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\0')) value.remove_prefix(1);
  std::string part;
  std::optional<double> number;
  if (key.date) {
    if (const std::optional<long> day = dateIn(value)) number = static_cast<double>(*day);
  } else if (key.numeric) {
    number = numberIn(value, key.decimalComma);
  }
  if (number) {
    const double n = *number == 0 ? 0.0 : *number;  // -0 and 0 alike
    part.assign(reinterpret_cast<const char*>(&n), sizeof n);
  } else {
    folds.append(part, value);
  }
  out += number ? 'n' : 't';
  out += std::to_string(part.size()) + ':';
  out += part;
}

}  // namespace

std::vector<std::vector<GroupedRecord>> duplicateGroups(const Database& db, DataRecords& records, const CodePage& cp,
                                                        std::span<const SortKey> keys) {
  std::vector<std::vector<GroupedRecord>> alike;  // every record, grouped with those alike
  std::unordered_map<std::string, size_t> groupOf;
  std::string key;
  const Utf8SortFolds folds(cp);
  forEachIndexedRecord(db, records, [&](const IndexedRecord& r) {
    if (r.deleted) return;
    key.clear();
    for (const SortKey& k : keys) appendKeyOf(key, db.fields, folds, r.record, k);
    const auto [at, isNew] = groupOf.try_emplace(key, alike.size());
    if (isNew) alike.emplace_back();
    alike[at->second].push_back({r.position, r.number});
  });
  std::vector<std::vector<GroupedRecord>> groups;
  for (std::vector<GroupedRecord>& g : alike)
    if (g.size() > 1) groups.push_back(std::move(g));
  return groups;
}

}  // namespace tablorix
