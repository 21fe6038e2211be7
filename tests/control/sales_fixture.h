#pragma once
// A small database for the whole-program tests: SALES with two fields of widths 20 and 15
// (records of 36 characters, Decimal entries of 8).
#include "harness/fixtures.h"
#include "harness/program_harness.h"

namespace tablorix::testing {

inline const std::vector<FieldSpec> kSalesFields = {{"LASTNAME", 20}, {"CITY", 15}};

inline DatabaseSpec salesDatabase(std::vector<RecordSpec> records) {
  DatabaseSpec db;
  db.fields = kSalesFields;
  db.records = std::move(records);
  return db;
}

inline DatabaseSpec threeSales() {
  return salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}}});
}

inline void writeSales(const Harness& h, const DatabaseSpec& db) { writeDatabase(h.dir.path.string(), db); }

}  // namespace tablorix::testing
