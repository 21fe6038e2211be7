/*
 * Checks which record each browsing key brings up, and how deleted or unusable entries are passed
 * over. Previous and last look for a live index entry, and then an advance step reads the data
 * record and moves on if that is marked deleted. Most of the checks compare the whole list of
 * positions seen during a run.
 */
#include "records/navigation.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

// The positions shown at each key wait of a run over the five-record database.
struct NavigationCase {
  const char* what;
  DatabaseSpec db;
  std::vector<std::string> keys;
  // Holds one value more than there are keys, since the first wait comes before any key. A screen
  // without a record row, such as help, gives -9999.
  std::vector<int> shown;
};

// Positions count from 1 and must exist in db, as nothing checks them. The spec is taken by value,
// so the caller's own stays unchanged.
DatabaseSpec withDeleted(DatabaseSpec db, std::initializer_list<int> deleted) {
  for (int n : deleted) db.records[static_cast<size_t>(n - 1)].deleted = true;
  return db;
}

std::vector<int> shownPositions(const Harness& h) {
  std::vector<int> v;
  for (const TextScreen& s : h.backend.shownAtKeyWait) v.push_back(recordShown(s));
  return v;
}

TEST(Navigation, WhatTheUserSeesNext) {
  // PgUp at position 1 has nothing to go back to and ends on 2. With entries 1 to 4 deleted, PgUp
  // at 5 comes back to 5.
  const NavigationCase cases[] = {
      {"previous, then previous at position 1", threeSales(), {"PgDn", "PgUp", "PgUp"}, {1, 2, 1, 2}},
      {"F3 is previous too", threeSales(), {"PgDn", "F3"}, {1, 2, 1}},
      {"next with each key", fiveSales(), {"Enter", "PgDn", "F4", "Alt-S"}, {1, 2, 3, 4, 5}},
      {"first and last", fiveSales(), {"Ctrl-PgDn", "Ctrl-PgUp"}, {1, 5, 1}},
      {"previous over deleted entries", withDeleted(fiveSales(), {2, 3}), {"PgDn", "PgUp"}, {1, 4, 1}},
      {"no live entry before the first live one", withDeleted(fiveSales(), {1, 2, 3, 4}), {"PgUp"}, {5, 5}},
      {"last with one live entry", withDeleted(fiveSales(), {1, 2, 4, 5}), {"Ctrl-PgDn"}, {3, 3}},
      {"last passes deleted entries at the end", withDeleted(fiveSales(), {4, 5}), {"Ctrl-PgDn"}, {1, 3}},
      {"help's return shows the same record", fiveSales(), {"PgDn", "PgDn", "F1", " "}, {1, 2, 3, -9999, 3}},
      {"Alt-H too", fiveSales(), {"Alt-H", " "}, {1, -9999, 1}},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, c.db);
    h.run({"sales"}, c.keys);
    EXPECT_EQ(shownPositions(h), c.shown) << c.what;
  }
}

TEST(Navigation, NoLiveEntryOpensTheMenu) {
  Harness h;
  writeSales(h, withDeleted(threeSales(), {1, 2, 3}));
  h.run({"sales"}, {});
  EXPECT_EQ(trimmedRow(h.lastWait(), 3), "         You have reached the end of the database,");
}

TEST(Navigation, EntriesWithRecordNumberZeroArePassedOver) {
  Harness h;
  DatabaseSpec db = fiveSales();
  writeSales(h, db);
  std::string index = h.readFile("SALES.INX");
  index.replace(8 + 4, 4, "ABCD");  // entry 2's number part reads as 0
  h.writeFile("SALES.INX", index);
  h.run({"sales"}, {"PgDn", "PgUp"});
  // Number zero is visible in the index, so the step back passes entry 2 and reaches 1.
  EXPECT_EQ(shownPositions(h), (std::vector<int>{1, 3, 1}));
}

TEST(Navigation, DeletedDataRecordUnderALiveEntryIsNeverShown) {
  Harness h;
  writeSales(h, fiveSales());
  std::string data = h.readFile("SALES.DTA");
  // Only the data file is marked, so the index still calls entry 2 live.
  data.replace(36, 36, std::string(36, '/'));
  h.writeFile("SALES.DTA", data);
  // The step back goes by the index alone: it stops at entry 2, and the advance step then
  // passes over its record again.
  h.run({"sales"}, {"PgDn", "PgUp"});
  EXPECT_EQ(shownPositions(h), (std::vector<int>{1, 3, 3}));
}

TEST(Navigation, HelpDropsTheChangesAndReadsTheRecordAfresh) {
  Harness h;
  writeSales(h, fiveSales());
  const std::string data = h.readFile("SALES.DTA");
  h.run({"sales"}, {"PgDn", "QQQ", "F1", " ", "Esc", "E"});
  // Wait 6 follows PgDn, three letters, F1 and the key that leaves help.
  EXPECT_EQ(rowText(h.shownAtWait(6), 3, 14, 18), "Baker");
  EXPECT_EQ(h.readFile("SALES.DTA"), data);
}

}  // namespace
}  // namespace tablorix::testing
