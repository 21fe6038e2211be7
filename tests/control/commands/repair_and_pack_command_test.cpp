// --repair and --pack: what a failed or refused run leaves, and that what their messages say to
// do about a rebuild they could not finish works.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "control/commands/command_run.h"
#include "control/commands/rebuild_outcome.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// SALES with a deleted record, and beside it the files of a pack of it stopped once they were
// complete.
void writeStoppedPack(const FileDir& d) {
  const DatabaseSpec db = salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Adams", "Akron"}}});
  FileDir packed;
  writeDatabase(packed.path(""), db);
  ASSERT_EQ(run("pack", {packed.sales()}).status, 0);
  writeDatabase(d.path(""), db);
  d.write("SALES.DTA.NEW", packed.read("SALES.DTA"));
  d.write("SALES.INX.PACKED", packed.read("SALES.INX"));
}

TEST(RepairAndPackCommands, AMistypedNameMakesNoFile) {
  FileDir d;
  for (const char* command : {"repair", "pack"}) {
    const Ran r = run(command, {d.path("TYPO")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tablorix: " + d.path("TYPO.HDR") + ": No such file or directory\n");
    EXPECT_EQ(d.names(), std::vector<std::string>{}) << command;
  }
}

TEST(RepairAndPackCommands, APackCutShortIsPutInPlaceAsTheMessagesSay) {
  FileDir d;
  writeStoppedPack(d);
  const Ran check = run("check", {d.sales()});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, d.path("SALES.INX.PACKED") +
                           ": a pack was cut short once its files were complete; tablorix --repair, or the editor, puts "
                           "them in place\n" + d.sales() + ": 1 problem\n");
  const Ran exported = run("export", {d.sales()});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "tablorix: " + d.path("SALES.INX") +
                              ": a rewrite or a pack of it was cut short (tablorix --repair, or opening the database to "
                              "edit, finishes it)\n");
  const Ran repair = run("repair", {d.sales()});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.out, d.sales() + ": a rewrite or rebuild cut short was finished first\n" + d.sales() +
                            ": nothing to repair: every record has one entry, which agrees with it; no file written\n");
  EXPECT_EQ(run("check", {d.sales()}).out, d.sales() + ": ok; 2 entries (2 live, 0 deleted), 2 data records\n");
}

TEST(RepairAndPackCommands, APackWhoseFilesCouldNotBePutInPlaceSaysWhatDoes) {
  CommandLine line;
  StringOutput out;
  const std::string name = "SALES";
  RebuildResult result;
  result.unfinished = Failure{EIO, site::DataWrite, "SALES.DTA"};
  const std::optional<CommandOutcome> outcome = rebuildRefusal(CommandRun{line, defaultCodePage(), out, name, systemFileCalls()}, result);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 2);
  ASSERT_EQ(outcome->messages.size(), 2u);
  EXPECT_EQ(outcome->messages[0].file + ": " + outcome->messages[0].reason, "SALES.DTA: Input/output error");
  EXPECT_EQ(outcome->messages[1].reason,
            "the new files are complete: tablorix --repair SALES, or opening the database in the editor, puts them in "
            "place");
}

// Files another user put where a rebuild makes or finds its own, in a directory all may write
// to: the run names the file and says what to do, and doing it works.
TEST(RepairAndPackCommands, AFileAnotherUserPlantedIsNamedAndWhatToDoWorks) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  chmod(d.dir.path.c_str(), 01777);
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}}));
  const std::string index = d.read("SALES.INX"), data = d.read("SALES.DTA");
  for (const char* planted : {"SALES.DTA.NEW", "SALES.INX.PACKED"}) {
    d.write(planted, "theirs");
    chown(d.path(planted).c_str(), 1000, 1000);
    const Ran r = run("pack", {d.sales()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tablorix: " + d.path(planted) + ": " +
                         (std::string(planted).ends_with(".NEW") ? failure_code::ForeignFile.reason
                                                                 : failure_code::ForeignPack.reason) + "\n");
    EXPECT_EQ(d.read(planted), "theirs");
    EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), index + data);
    fs::remove(d.path(planted));
  }
  EXPECT_EQ(run("pack", {d.sales()}).status, 0);
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

// A pack by another user who may change the database, stopped once its files were complete:
// refused to the database's owner; that user finishes it with --repair, as the message says.
TEST(RepairAndPackCommands, APackCutShortOfAnotherUserIsFinishedByThatUsersRepair) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  chown(d.dir.path.c_str(), 1000, 1000);
  writeStoppedPack(d);
  for (const char* f : {"SALES.INX.PACKED", "SALES.DTA.NEW"}) chown(d.path(f).c_str(), 1000, 1000);
  const Ran owners = run("export", {d.sales()});
  EXPECT_EQ(owners.status, 2);
  EXPECT_EQ(owners.err, "tablorix: " + d.path("SALES.INX.PACKED") + ": " + failure_code::ForeignPack.reason + "\n");
  {
    EffectiveUser as(1000);
    const Ran theirs = run("repair", {d.sales()});
    EXPECT_EQ(theirs.status, 0) << theirs.err;
  }
  EXPECT_EQ(run("check", {d.sales()}).out, d.sales() + ": ok; 2 entries (2 live, 0 deleted), 2 data records\n");
}

}  // namespace
}  // namespace tablorix::testing
