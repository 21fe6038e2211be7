#include "control/browse_cycle.h"

#include <csignal>

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

TEST(BrowseCycle, HangUpAfterAChangeRewritesTheIndex) {
  Harness h;
  writeSales(h, threeSales());
  h.backend.closeSignal = SIGHUP;
  auto r = h.run({"sales"}, {"Q", "PgDn"});
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_EQ(r.exitStatus, exit_status::SignalBase + SIGHUP);
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 8), "QmBo0001");
  EXPECT_FALSE(h.backend.started);  // the terminal is given back
}

TEST(BrowseCycle, TerminateWithoutAChangeLeavesTheFiles) {
  Harness h;
  writeSales(h, threeSales());
  const std::string index = h.readFile("SALES.INX");
  h.backend.closeSignal = SIGTERM;
  auto r = h.run({"sales"}, {"Qqq"});  // typed but not accepted: the record is not written
  EXPECT_EQ(r.exitStatus, exit_status::SignalBase + SIGTERM);
  EXPECT_EQ(h.readFile("SALES.INX"), index);
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 5), "Smith");
}

TEST(BrowseCycle, FailureWhileBrowsingPrintsTheErrorReportOverTheScreen) {
  Harness h;
  DatabaseSpec db = threeSales();
  db.layout = IndexLayout::Binary;
  writeSales(h, db);
  std::string index = h.readFile("SALES.INX");
  index.replace(6 + 4, 2, "\xFF\xFF");  // entry 2 names record -1: live, but unreadable
  h.writeFile("SALES.INX", index);
  auto r = h.run({"sales/3"}, {"Q", "PgDn"});
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_EQ(r.fatalMessage.substr(0, 6), "Error ");
  EXPECT_NE(r.fatalMessage.find(" occurred at line "), std::string::npos);
  // The line stands at the cursor over the browse screen, which is otherwise as it was.
  const TextScreen& s = h.screen();
  const int row = s.cursor.row - 1;
  EXPECT_NE(rowText(s, row).find(r.fatalMessage), std::string::npos);
  EXPECT_EQ(recordShown(s), 1);
  EXPECT_EQ(trimmedRow(s, 25).substr(0, 5), "1Help");
  // Record 1 was written back before the failure; the index was not rewritten.
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 5), "Qmith");
  EXPECT_EQ(h.readFile("SALES.INX"), index);
}

TEST(BrowseCycle, SecondDatabaseStartsOverButKeepsTheFindState) {
  Harness h;
  DatabaseSpec first = threeSales();
  first.layout = IndexLayout::Binary;
  writeSales(h, first);
  DatabaseSpec other = fiveSales();
  other.name = "OTHER";
  writeDatabase(h.dir.path.string(), other);
  h.run({"sales/3"}, {"F8", "Jo", "Enter", "Esc", "C", "other", "Enter"});
  EXPECT_EQ(h.program.db.index.layout, IndexLayout::Decimal);
  EXPECT_EQ(h.program.browse.position, 1);
  EXPECT_EQ(h.program.find.findKey.substr(0, 2), "Jo");
  EXPECT_EQ(h.program.find.scanPosition, 2);
}

}  // namespace
}  // namespace tablorix::testing
