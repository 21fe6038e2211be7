// --check: a finding a line, and the summary.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(CheckCommand, PrintsAFindingALineAndTheSummary) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran clean = run("check", {d.sales()});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, d.sales() + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");
  // The two bytes go behind the end marker, so the entries before it still count as 3 live ones.
  // The finding alone turns the status to 1, and it belongs to the results, which is why err stays
  // empty.
  d.write("SALES.INX", d.read("SALES.INX") + "xy");
  const Ran damaged = run("check", {d.sales()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, d.path("SALES.INX") + ": 2 bytes after the end marker\n" + d.sales() +
                             ": 1 problem; 3 entries (3 live, 0 deleted), 3 data records\n");
  EXPECT_EQ(damaged.err, "");
}

}  // namespace
}  // namespace tablorix::testing
