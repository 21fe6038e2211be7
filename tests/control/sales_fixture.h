#pragma once
// A small database for the whole-program tests: SALES (kSalesFields) with a few records.
#include "harness/fixtures.h"
#include "harness/program_harness.h"

namespace tablorix::testing {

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

namespace tablorix::testing {

// The index position the record row of a screen shows, or -9999 when row 1 shows none.
inline int recordShown(const TextScreen& s) {
  const std::string r = rowText(s, 1, 1, 17);
  if (r.rfind("Record #", 0) != 0) return -9999;
  return std::stoi(r.substr(8));
}

inline DatabaseSpec fiveSales() {
  return salesDatabase({{{"Adams", "Akron"}}, {{"Baker", "Boise"}}, {{"Clark", "Camden"}},
                        {{"Davis", "Dayton"}}, {{"Evans", "Eugene"}}});
}

}  // namespace tablorix::testing
