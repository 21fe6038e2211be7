// An import of the earlier release cut short, as the commands meet it: a reader leaves its rows
// out and says it is pending, and the next command that changes the database takes it back
// and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(EarlierReleaseCommands, AnImportItCutShortIsPendingToReadersAndTakenBackByTheNextWriter) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Adams", "Akron"}}}));
  const std::string data = d.read("SALES.DTA"), record = data.substr(0, data.size() / 3);
  char intent[64];
  std::snprintf(intent, sizeof intent, "TABLORIX INTENT import %010zu\r\n", data.size());
  d.write("SALES.DTA.INTENT", intent);
  d.write("SALES.DTA", data + record + record);
  const std::string length = std::to_string(data.size());

  const Ran exported = run("export", {d.sales()});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 4) << exported.out;  // the names, 3 rows
  EXPECT_NE(exported.err.find(d.path("SALES.DTA.INTENT") + ": a change was cut short before its commit point; what it "
                                                           "wrote is left out"),
            std::string::npos)
      << exported.err;
  const Ran check = run("check", {d.sales()});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.substr(0, check.out.find('\n')),
            d.path("SALES.DTA.INTENT") +
                ": a change was cut short before its commit point, so the database is as it was; the next editor or "
                "command that changes the database takes it back, cutting SALES.DTA back to its " + length + " bytes");
  const Ran repair = run("repair", {d.sales()});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.err.substr(0, repair.err.find('\n')),
            "tablorix: " + d.sales() + ": a change cut short before its commit point was taken back; SALES.DTA cut back "
                                       "to its " + length + " bytes (what it held is kept as SALES.DTA.~1~) (SALES.DTA.INTENT)");
  EXPECT_EQ(d.read("SALES.DTA"), data);
  EXPECT_EQ(d.read("SALES.DTA.~1~"), data + record + record);
  EXPECT_FALSE(d.exists("SALES.DTA.INTENT"));
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

}  // namespace
}  // namespace tablorix::testing
