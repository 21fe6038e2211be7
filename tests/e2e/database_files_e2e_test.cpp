// What other users and other processes do to a database's files, with the program in a real
// terminal: a FIFO or another user's link under a database's name, a file renamed over the one
// the program has open.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

namespace fs = std::filesystem;

// Under tmux's own terminal type and the Linux console's, which has no alternate screen.
struct DatabaseFiles : ::testing::TestWithParam<std::string> {
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
  }
  fs::path file(const std::string& name) const { return pane->dir.path / name; }
  // The program ends with the error report's status and gives the terminal back as it was.
  void expectErrorReportAndTerminalBack() {
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(pane->readFile("stty-after.txt"), pane->readFile("stty-before.txt"));
  }
  std::optional<TmuxPane> pane;
};

TEST_P(DatabaseFiles, AFifoAsTheHeaderIsRefusedAtOnce) {
  // It used to be read for ever, deaf to SIGTERM, with the terminal raw.
  fs::remove(file("PEOPLE.HDR"));
  ASSERT_EQ(mkfifo(file("PEOPLE.HDR").c_str(), 0666), 0);
  pane->runProgram({"people"});
  expectErrorReportAndTerminalBack();
  EXPECT_TRUE(fs::is_fifo(file("PEOPLE.HDR")));
}

TEST_P(DatabaseFiles, AnotherUsersLinkAsTheDataFileIsNotFollowed) {
  // In a directory anyone may write to, as /tmp, user 1000 made PEOPLE.DTA a link to a file
  // only root, who runs the program, may write.
  chmod(pane->dir.path.c_str(), 01777);
  fs::create_directory(file("private"));
  pane->writeFile("private/notes", "root's alone\n");
  chmod(file("private/notes").c_str(), 0600);
  fs::remove(file("PEOPLE.DTA"));
  fs::create_symlink(file("private/notes"), file("PEOPLE.DTA"));
  ASSERT_EQ(lchown(file("PEOPLE.DTA").c_str(), 1000, 1000), 0);
  pane->runProgram({"people"});
  expectErrorReportAndTerminalBack();
  EXPECT_EQ(pane->readFile("private/notes"), "root's alone\n");
}

TEST_P(DatabaseFiles, AnIndexRenamedOverWhileOpenIsNotWrittenAndTheChangesAreKept) {
  pane->runProgram({"people"});
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  const std::string index = pane->readFile("PEOPLE.INX");
  const std::string data = pane->readFile("PEOPLE.DTA");
  // Another process puts a copy in the index's place.
  pane->writeFile("copy.inx", index);
  fs::rename(file("copy.inx"), file("PEOPLE.INX"));
  // A second copy of the program now opens the database: the first one's lock is on the old
  // file, so nothing keeps the second out.
  TmuxPane second(GetParam());
  second.runProgram({(pane->dir.path / "people").string()});
  ASSERT_TRUE(second.waitForRow(3, "Alpha Beta Gamma"));
  second.key("Escape");
  ASSERT_TRUE(second.waitForRow(13, "Enter choice:"));
  second.type("e");
  ASSERT_EQ(second.waitForExit(), 0);

  // The first changes record 2 and leaves it: the change goes into no file the second has.
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  pane->type("Z");
  pane->key("NPage");
  expectErrorReportAndTerminalBack();
  EXPECT_EQ(pane->readFile("PEOPLE.INX"), index);
  EXPECT_EQ(pane->readFile("PEOPLE.DTA"), data);
  EXPECT_FALSE(fs::exists(file("PEOPLE.INX.JOURNAL")));
  // Beside them, the data file with the change and the index it belongs with.
  EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA.SAVED"), 2),
            testing::dataRecord(kPeopleFields, {"Zones", "Denver", "555-0102"}));
  EXPECT_EQ(pane->readFile("PEOPLE.INX.SAVED"), index);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DatabaseFiles, ::testing::Values("tmux-256color", "linux"), termName);

}  // namespace
}  // namespace tablorix::e2e
