// --repair and --pack: what they say they did, and a failure naming the file.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(RepairAndPackCommands, SayWhatTheyDidAndFailWithTheFilesName) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}}));
  const Ran repair = run("repair", {d.sales()});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.out, d.sales() + ": index rebuilt: 1 records, decimal record numbers; the old index is " +
                            d.path("SALES.INX.BAK") + "\n");
  const Ran pack = run("pack", {d.sales()});
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out, d.sales() + ": packed: 1 records, 1 left out, decimal record numbers; the old data file is " +
                          d.path("SALES.DTA.BAK") + " and the old index " + d.path("SALES.INX.BAK") + "\n");
  const Ran missing = run("repair", {d.path("OTHER")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tablorix: " + d.path("OTHER.HDR") + ": No such file or directory\n");
}

}  // namespace
}  // namespace tablorix::testing
