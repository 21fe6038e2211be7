#pragma once
// SALES as the index tests use it: two fields of widths 20 and 15 (Decimal entries of 8),
// record n holding "Namen" and "Cityn".
#include <string>
#include <vector>

#include "dbfiles/index_table.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {

inline const std::vector<FieldSpec> kFields = {{"LASTNAME", 20}, {"CITY", 15}};
inline constexpr int kDecimalLength = 8;
inline constexpr int kBinaryLength = 6;

inline std::vector<std::string> values(int n) { return {"Name" + std::to_string(n), "City" + std::to_string(n)}; }

inline DatabaseSpec sales(int records, IndexLayout layout = IndexLayout::Decimal, const std::string& after = "") {
  DatabaseSpec db;
  db.fields = kFields;
  for (int n = 1; n <= records; ++n) db.records.push_back({values(n)});
  db.layout = layout;
  db.afterEndMarker = after;
  return db;
}

inline std::string decimalEntry(int n) { return keyPart(kFields, values(n)) + decimalNumber(n); }

inline void write(const FileDir& d, const DatabaseSpec& db) { writeDatabase(d.dir.path.string(), db); }

inline std::string entry(const Database& db, int position) { return std::string(entryAt(db.index, position)); }

// SALES loaded from its files.
struct LoadedSales {
  FileDir d;
  LoadedDatabase l;
  explicit LoadedSales(const DatabaseSpec& db) {
    write(d, db);
    load(l, d.sales());
  }
  IndexTable& index() { return l.db.index; }
  std::string entry(int position) const { return tablorix::testing::entry(l.db, position); }
};

inline WorkingTexts texts(const std::vector<std::string>& values) {
  WorkingTexts t;
  for (size_t i = 0; i < values.size(); ++i) t[i + 1] = values[i];
  return t;
}

}  // namespace tablorix::testing
