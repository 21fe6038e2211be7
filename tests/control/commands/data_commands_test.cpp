// The table of the data commands, and how a run's outcome reaches standard error.
#include "control/commands/data_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(DataCommands, EachIsFoundByItsNameOnce) {
  std::set<std::string> names;
  for (const DataCommand* c : dataCommands()) {
    EXPECT_TRUE(names.insert(c->option.name).second) << c->option.name;
    EXPECT_EQ(dataCommandNamed(c->option.name), c) << c->option.name;
    EXPECT_TRUE(std::string(c->usage).starts_with("      --" + std::string(c->option.name))) << c->option.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"create", "export", "import", "info", "sort", "duplicates", "delete", "dedupe",
                                         "restructure", "check", "repair", "pack"}));
  EXPECT_EQ(dataCommandNamed("edit"), nullptr);
}

TEST(DataCommands, ALineWithoutACommandOrAKnownCodePageIsRefused) {
  const Ran unknownPage = run("check", {"SALES"}, [](CommandLine& l) { give(l, "codepage", "999"); });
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

// As the editor takes a name: a trailing extension in any case taken off, the files found in
// the case they have on disk, a file made named in the case of the files beside it.
// Standard error failing leaves nowhere to tell it: the status still tells what was done, a
// change made as a refusal.
TEST(DataCommands, AStandardErrorThatFailsLeavesTheStatusTrue) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  StringOutput out;
  FullOutput err("standard error");
  EXPECT_EQ(runDataCommand(parseCommandLine({"-v", "--sort", d.sales(), "LASTNAME"}), out, err, systemFileCalls()), 0);
  EXPECT_EQ(run("export", {d.sales()}).out.find("Brown"), std::string("LASTNAME,CITY\r\n").size()) << "sorted";
  EXPECT_EQ(runDataCommand(parseCommandLine({"--sort", d.sales(), "TOWN"}), out, err, systemFileCalls()), 1);
  EXPECT_EQ(runDataCommand(parseCommandLine({"--check", d.path("NONE")}), out, err, systemFileCalls()), 2);
}

TEST(DataCommands, EachTakesTheNameAsTheEditorDoes) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  const Ran check = run("check", {d.path("SALES.HDR")});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, d.sales() + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");
  EXPECT_EQ(run("export", {d.path("sales.Dta")}).out.substr(0, 15), "LASTNAME,CITY\r\n");
  std::filesystem::remove(d.path("SALES.INX"));
  const Ran repair = run("repair", {d.path("sales")});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_TRUE(d.exists("SALES.INX"));
  EXPECT_FALSE(d.exists("sales.INX"));
  d.write("rows.csv", "LASTNAME,CITY\r\nAnn,Rome\r\n");
  const Ran import = run("import", {d.path("Sales.inx"), d.path("rows.csv")});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(d.read("SALES.DTA").size(), 4u * 36);
}

// A refused or failed command leaves no file it made: an import of a database without a data
// file makes one only when its rows are written.
TEST(DataCommands, ACommandRefusedMakesNoFile) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  std::filesystem::remove(d.path("SALES.DTA"));
  d.write("bad.csv", "LASTNAME,TOWN\r\nAnn,Rome\r\n");
  EXPECT_EQ(run("import", {d.sales(), d.path("bad.csv")}).status, 1);
  EXPECT_FALSE(d.exists("SALES.DTA"));
  // Three entries past the end of no data: refused, and still no file made.
  EXPECT_EQ(run("export", {d.sales()}).status, 1);
  EXPECT_EQ(run("check", {d.sales()}).status, 1);
  EXPECT_FALSE(d.exists("SALES.DTA"));
}

// In a directory anyone may write to, another user may put a file under the name in other
// letters where the database has none (db.dta beside DB.HDR and DB.INX): it is refused rather
// than given the records.
TEST(DataCommands, AFileFoundOnlyInAnotherCaseAndOwnedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  FileDir d;
  chmod(d.dir.path.c_str(), 01777);
  DatabaseSpec db;
  db.name = "DB";
  db.fields = {{"NAME", 5}};
  writeDatabase(d.path(""), db);
  std::filesystem::remove(d.path("DB.DTA"));
  d.write("db.dta", "theirs");
  chown(d.path("db.dta").c_str(), 1000, 1000);
  d.write("rows.csv", "NAME\r\nroot\r\n");
  const Ran r = run("import", {d.path("DB"), d.path("rows.csv")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tablorix: " + d.path("db.dta") + ": found only in another letter case, and owned by another user\n");
  EXPECT_EQ(d.read("db.dta"), "theirs");
  EXPECT_FALSE(d.exists("DB.DTA"));
  EXPECT_FALSE(d.exists("DB.INX.JOURNAL"));
}

}  // namespace
}  // namespace tablorix::testing
