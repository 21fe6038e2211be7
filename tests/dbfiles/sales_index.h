/*
 * Builds the SALES database from a record count alone, writes its files and loads them, so that a
 * test can work out the entry it expects for record n and compare it with the one loaded.
 */
#pragma once
// SALES (kSalesFields) as the index tests use it, record n holding "Namen" and "Cityn".
#include <string>
#include <vector>

#include "dbfiles/index_table.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {

inline constexpr int kDecimalLength = 8;
inline constexpr int kBinaryLength = 6;

inline std::vector<std::string> values(int n) { return {"Name" + std::to_string(n), "City" + std::to_string(n)}; }

// For example, sales(2) holds Name1, City1 and Name2, City2; sales(0) has no records.
inline DatabaseSpec sales(int records, IndexLayout layout = IndexLayout::Decimal, const std::string& after = "") {
  DatabaseSpec db;
  db.fields = kSalesFields;
  for (int n = 1; n <= records; ++n) db.records.push_back({values(n)});
  db.layout = layout;
  db.afterEndMarker = after;
  return db;
}

inline std::string decimalEntry(int n) { return keyPart(kSalesFields, values(n)) + decimalNumber(n); }

inline void write(const FileDir& d, const DatabaseSpec& db) { writeDatabase(d.dir.path.string(), db); }

inline std::string entry(const Database& db, int position) { return std::string(entryAt(db.index, position)); }

// SALES loaded from its files.
struct LoadedSales {
  FileDir d;
  LoadedDatabase l;
  explicit LoadedSales(const DatabaseSpec& db) {
    // The load reads these files, so they are written first.
    write(d, db);
    load(l, d.sales());
  }
  IndexTable& index() { return l.db.index; }
  // Qualified, because the member's name hides the free function.
  std::string entry(int position) const { return tablorix::testing::entry(l.db, position); }
};

inline WorkingTexts texts(const std::vector<std::string>& values) {
  WorkingTexts t;
  // Fields are numbered from 1.
  for (size_t i = 0; i < values.size(); ++i) t[i + 1] = values[i];
  return t;
}

}  // namespace tablorix::testing
