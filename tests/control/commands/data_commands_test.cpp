// The table of the data commands, and how a run's outcome reaches standard error.
#include "control/commands/data_commands.h"

#include <gtest/gtest.h>

#include <set>

#include "control/commands/command_run.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(DataCommands, EachIsFoundByItsNameOnce) {
  std::set<std::string> names;
  for (const DataCommand* c : dataCommands()) {
    EXPECT_TRUE(names.insert(c->name).second) << c->name;
    EXPECT_EQ(dataCommandNamed(c->name), c) << c->name;
    EXPECT_TRUE(std::string(c->usage).starts_with("      --" + std::string(c->name))) << c->name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"create", "export", "import", "info", "sort", "check", "repair", "pack"}));
  EXPECT_EQ(dataCommandNamed("edit"), nullptr);
}

TEST(DataCommands, ALineWithoutACommandOrAKnownCodePageIsRefused) {
  const Ran unknownPage = run("check", {"SALES"}, [](CommandLine& l) { l.codePage = 999; });
  EXPECT_EQ(unknownPage.status, 1);
  EXPECT_EQ(unknownPage.err, "tablorix: code page 999 is not known\n");
  const Ran none = run("check", {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "tablorix: no database command to run\n");
  const Ran unnamed = run("nothing", {"SALES"});
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_EQ(unnamed.err, "tablorix: no database command to run\n");
}

TEST(DataCommands, AFailureIsStatus2AndItsMessageNamesTheFile) {
  FileDir d;
  d.write("SALES.HDR", "A\r\n5\r\nB\r\n");  // a name without its width
  const Ran r = run("export", {d.sales()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tablorix: " + d.path("SALES.HDR") + ": the header ends after a field name, without its width\n");
}

}  // namespace
}  // namespace tablorix::testing
