// --check: a finding a line, and the summary.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Runs check in-process through run() on a database of three records, once intact and once with
// bytes added to its index. The exact text of both outputs is compared, so wording and order
// count. Findings and summary belong to standard output, and only the verbose messages go to the
// error output.
TEST(CheckCommand, PrintsAFindingALineAndTheSummary) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran clean = run("check", {d.sales()});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, d.sales() + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");
  // Two bytes more in the index make one finding, and with it status 1, but the counts of entries
  // and records stay as they were.
  d.write("SALES.INX", d.read("SALES.INX") + "xy");
  const Ran damaged = run("check", {d.sales()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, d.path("SALES.INX") + ": 2 bytes after the end marker\n" + d.sales() +
                             ": 1 problem; 3 entries (3 live, 0 deleted), 3 data records\n");
  EXPECT_EQ(damaged.err, "");
}

// The end-of-file marks DOS programs append are no problem; -v says where they were read.
TEST(CheckCommand, EndOfFileMarksAreNoProblemAndSaidUnderVerbose) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("SALES.DTA", d.read("SALES.DTA") + kEndOfFileMark);
  d.write("SALES.INX", d.read("SALES.INX") + kEndOfFileMark);
  const Ran quiet = run("check", {d.sales()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, d.sales() + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");
  EXPECT_EQ(quiet.err, "");
  // The same files again: verbose adds messages, the data file's before the index's, and leaves
  // the status at 0.
  const Ran told = run("check", {d.sales()}, [](CommandLine& l) { give(l, "verbose"); });
  EXPECT_EQ(told.status, 0);
  const std::string said = ": ends in an end-of-file mark (Ctrl-Z) after its records, read as its end\n";
  EXPECT_EQ(told.err, "tablorix: " + d.path("SALES.DTA") + said + "tablorix: " + d.path("SALES.INX") + said +
                          "tablorix: " + d.sales() + ": --check done\n");
}

}  // namespace
}  // namespace tablorix::testing
