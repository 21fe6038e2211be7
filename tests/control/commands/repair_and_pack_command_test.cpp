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

std::vector<std::string> namesIn(const FileDir& d) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d.dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// SALES with a deleted record, and beside it a pack of it stopped past its commit point: its
// journal and its new data file, which could not be renamed into place.
void writeStoppedPack(const FileDir& d) {
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Adams", "Akron"}}}));
  FaultPlan plan = FaultPlan::failingCall(FaultPlan::Call::Rename, 1, EIO);
  ASSERT_TRUE(packDatabase(d.sales(), plan).afterCommit);
  ASSERT_TRUE(d.exists("SALES.DTA.NEW"));
}

// Results that cannot be written once the change is made: a warning, the status still 0, for a
// change that stands; one that changed nothing is the error report.
TEST(RepairAndPackCommands, AFullStandardOutputAfterTheChangeIsAWarningWithStatus0) {
  for (const char* command : {"repair", "pack"}) {
    FileDir d;
    writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Adams", "Akron"}}}));
    d.write("SALES.INX", d.read("SALES.INX").substr(0, 4) + "0009" + d.read("SALES.INX").substr(8));
    FullOutput out;
    StringOutput err;
    EXPECT_EQ(runDataCommand(parseCommandLine({"--" + std::string(command), d.sales()}), out, err, systemFileCalls()), 0)
        << command;
    EXPECT_EQ(err.text, "tablorix: standard output: No space left on device; the change is made all the same\n")
        << command;
    EXPECT_EQ(run("check", {d.sales()}).status, 0) << command;
    EXPECT_TRUE(d.exists("SALES.INX.~1~")) << command;
    StringOutput again;
    EXPECT_EQ(runDataCommand(parseCommandLine({"--" + std::string(command), d.sales()}), out, again, systemFileCalls()), 2)
        << command << ": nothing left to do, nothing done";
  }
}

// A database reached through symbolic links to its files: a change that writes the data file or
// the header anew is refused before anything is written, since it would replace the link and
// write the index through its own, parting the database the links lead to from its files.
TEST(RepairAndPackCommands, FilesWrittenAnewAreNotRenamedOverALink) {
  const std::vector<std::string> lines[] = {
      {"--pack", "SALES"}, {"--restructure", "SALES", "LASTNAME:20", "CITY:15", "ZIP:5"}, {"--delete", "SALES", "--where=CITY=Boston"}};
  for (const std::vector<std::string>& line : lines) {
    FileDir d;
    ASSERT_TRUE(fs::create_directory(d.path("real")));
    writeDatabase(d.path("real/"), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Adams", "Akron"}}}));
    const std::string before = d.read("real/SALES.HDR") + d.read("real/SALES.INX") + d.read("real/SALES.DTA");
    for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA"})
      ASSERT_EQ(symlink(("real/" + std::string(f)).c_str(), d.path(f).c_str()), 0);
    std::vector<std::string> words = line;
    words[1] = d.sales();
    const Ran r = runLine(words);
    const std::string file = line[0] == "--restructure" ? "SALES.HDR" : "SALES.DTA";
    EXPECT_EQ(r.status, 2) << line[0];
    EXPECT_EQ(r.err, "tablorix: " + d.path(file) + ": " + failure_code::LinkReplaced.reason + "\n") << line[0];
    EXPECT_EQ(d.read("real/SALES.HDR") + d.read("real/SALES.INX") + d.read("real/SALES.DTA"), before) << line[0];
    EXPECT_EQ(namesIn(d), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX", "real"})) << line[0];
    EXPECT_EQ(run("pack", {d.path("real/SALES")}).status, 0) << "where its files are";
  }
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
  EXPECT_EQ(check.out, d.path("SALES.INX.JOURNAL") +
                           ": a change was cut short after its commit point; the next editor or command that changes "
                           "the database finishes it\n" + d.sales() + ": 1 problem\n");
  const Ran exported = run("export", {d.sales()});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "tablorix: " + d.path("SALES.INX") +
                              ": a change to it was cut short after its commit point (opening the database to edit, or "
                              "any command that changes it, finishes it)\n");
  const Ran repair = run("repair", {d.sales()});
  EXPECT_EQ(repair.status, 0);
  EXPECT_EQ(repair.err, "tablorix: " + d.sales() +
                            ": a change cut short after its commit point was finished (SALES.INX.JOURNAL)\n");
  EXPECT_EQ(repair.out,
            d.sales() + ": nothing to repair: every record has one entry, which agrees with it; no file written\n");
  EXPECT_EQ(run("check", {d.sales()}).out, d.sales() + ": ok; 2 entries (2 live, 0 deleted), 2 data records\n");
}

// A failure past the commit point: the change stands, so the status is that of success and
// the failure a warning that says the next opener finishes it.
TEST(RepairAndPackCommands, APackWhoseFilesCouldNotBePutInPlaceWarnsWithStatus0) {
  CommandLine line;
  StringOutput out;
  const std::string name = "SALES";
  RebuildResult result;
  result.afterCommit = Failure{EIO, site::DataWrite, "SALES.DTA"};
  Settled settled;
  const CommandRun run{line, defaultCodePage(), out, name, systemFileCalls(), settled};
  EXPECT_FALSE(rebuildRefusal(run, result));
  const CommandOutcome outcome = rebuildOutcome(run, result);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].file + ": " + outcome.messages[0].reason,
            "SALES.DTA: Input/output error; the change is made all the same, and the next editor or command that "
            "changes the database finishes putting it in place");
}

// Files another user put where a rebuild makes or finds its own, in a directory all may write
// to: the run names the file and says what to do, and doing it works.
TEST(RepairAndPackCommands, AFileAnotherUserPlantedIsNamedAndWhatToDoWorks) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  chmod(d.dir.path.c_str(), 01777);
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}}));
  const std::string index = d.read("SALES.INX"), data = d.read("SALES.DTA");
  for (const char* planted : {"SALES.DTA.NEW", "SALES.INX.JOURNAL"}) {
    d.write(planted, "theirs");
    chown(d.path(planted).c_str(), 1000, 1000);
    const Ran r = run("pack", {d.sales()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tablorix: " + d.path(planted) + ": " +
                         (std::string(planted).ends_with(".NEW") ? failure_code::ForeignFile.reason
                                                                 : failure_code::ForeignJournal.reason) + "\n");
    EXPECT_EQ(d.read(planted), "theirs");
    EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), index + data);
    fs::remove(d.path(planted));
  }
  EXPECT_EQ(run("pack", {d.sales()}).status, 0);
  EXPECT_EQ(run("check", {d.sales()}).status, 0);
}

// A pack by another user who may change the database, stopped past its commit point:
// refused to the database's owner; that user finishes it with --repair, as the message says.
TEST(RepairAndPackCommands, APackCutShortOfAnotherUserIsFinishedByThatUsersRepair) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  chown(d.dir.path.c_str(), 1000, 1000);
  writeStoppedPack(d);
  for (const char* f : {"SALES.INX.JOURNAL", "SALES.DTA.NEW"}) chown(d.path(f).c_str(), 1000, 1000);
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA"}) chmod(d.path(f).c_str(), 0666);  // theirs to change
  const Ran owners = run("export", {d.sales()});
  EXPECT_EQ(owners.status, 2);
  EXPECT_EQ(owners.err, "tablorix: " + d.path("SALES.INX.JOURNAL") + ": " + failure_code::ForeignJournal.reason + "\n");
  {
    EffectiveUser as(1000);
    const Ran theirs = run("repair", {d.sales()});
    EXPECT_EQ(theirs.status, 0) << theirs.err;
  }
  EXPECT_EQ(run("check", {d.sales()}).out, d.sales() + ": ok; 2 entries (2 live, 0 deleted), 2 data records\n");
}

}  // namespace
}  // namespace tablorix::testing
