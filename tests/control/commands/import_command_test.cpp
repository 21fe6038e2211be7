// --import: the file and line of bad input, and a file that cannot be read.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(ImportCommand, NamesTheFileAndLineOfBadInput) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("in.csv", "LASTNAME,CITY\r\nAnn,Rome\r\nBob,Bo\xE2\x82\xAC\r\n");
  const Ran r = run("import", {d.sales(), d.path("in.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tablorix: " + d.path("in.csv") + ":3: column 2 (CITY): character 3, U+20AC \"€\", is not in code page 437\n");
  const Ran latin = run("import", {d.sales(), d.path("in.csv")}, [](CommandLine& l) { l.codePage = 858; });
  EXPECT_EQ(latin.status, 0) << latin.err;
  EXPECT_EQ(d.read("SALES.DTA").substr(4 * 36 + 20, 3), "Bo\xD5");
  const Ran missing = run("import", {d.sales(), d.path("none.csv")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tablorix: " + d.path("none.csv") + ": No such file or directory\n");
}

}  // namespace
}  // namespace tablorix::testing
