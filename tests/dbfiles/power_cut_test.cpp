// The model of the disk that the power-cut tests rest on: what it keeps and what it drops.
#include "harness/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

using Kind = PowerCutKind;

// Shared helpers for driving the PowerCut model. Calls made through it act on the real files in d,
// while it works out what a disk would hold if power failed at that moment. WritesLost keeps
// synced bytes and synced names, WritesKept adds the unsynced bytes, and NamesKept adds the
// unsynced names instead.
struct PowerCutTest : ::testing::Test {
  FileDir d;

  int create(PowerCut& m, const std::string& name) {
    return m.open(d.path(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  }
  // Being static and void lets it use ASSERT_EQ, but a failure there returns from this helper
  // alone and the calling test carries on.
  static void put(PowerCut& m, int fd, const std::string& bytes, off_t at = 0) {
    ASSERT_EQ(m.pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  }
  // Names become durable by syncing a descriptor of the directory. It is opened and synced through
  // the model, which would not see a direct system call.
  void syncDirectory(PowerCut& m) {
    const int fd = m.open(d.dir.path.c_str(), O_RDONLY | O_DIRECTORY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(m.fdatasync(fd), 0);
    close(fd);
  }
  // The names a cut leaves, each with its bytes.
  static std::map<std::string, std::string> contents(const DirectoryFiles& f) {
    // Drops which file each name refers to, so comparisons of the result cannot tell two links to
    // one file from two equal files.
    std::map<std::string, std::string> m;
    for (const auto& [name, e] : f.names) m[name] = e.bytes;
    return m;
  }
  using Contents = std::map<std::string, std::string>;
};

TEST_F(PowerCutTest, ANewFileLastsOnlyOnceBothItsBytesAndItsDirectoryAreSynced) {
  PowerCut m(d.dir.path);
  const int fd = create(m, "NEW");
  put(m, fd, "bytes");
  // Neither synced: the name is lost, whatever becomes of the writes.
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), Contents{});
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), Contents{});
  EXPECT_EQ(contents(m.afterCut(Kind::NamesKept)), (Contents{{"NEW", ""}})) << "the name, without its bytes";
  EXPECT_EQ(m.unsyncedNames(), std::vector<std::string>{"NEW"});
  // The directory is synced ahead of the file, the reverse of the careful order, to show the state
  // in which a name lasts without its bytes.
  syncDirectory(m);
  // The name synced, the bytes not: an empty file, or the bytes where writes are kept.
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"NEW", ""}}));
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), (Contents{{"NEW", "bytes"}}));
  EXPECT_EQ(m.unsyncedFiles(), std::vector<std::string>{"NEW"});
  ASSERT_EQ(m.fdatasync(fd), 0);
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"NEW", "bytes"}}));
  EXPECT_TRUE(m.unsyncedNames().empty());
  EXPECT_TRUE(m.unsyncedFiles().empty());
  close(fd);
}

TEST_F(PowerCutTest, WritesAndCutsOfAFileThatWasThereGoUntilItIsSynced) {
  d.write("OLD", "0123456789");
  // Built after the file is written, so the model takes those ten bytes as already on the disk.
  PowerCut m(d.dir.path);
  const int fd = m.open(d.path("OLD").c_str(), O_RDWR, 0);
  // Step by step: "ab" at 2 gives "01ab456789", "tail" at 10 gives "01ab456789tail", and cutting
  // to 12 leaves "01ab456789ta".
  put(m, fd, "ab", 2);
  put(m, fd, "tail", 10);
  ASSERT_EQ(m.ftruncate(fd, 12), 0);
  EXPECT_EQ(d.read("OLD"), "01ab456789ta");
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"OLD", "0123456789"}}));
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), (Contents{{"OLD", "01ab456789ta"}}));
  ASSERT_EQ(m.fdatasync(fd), 0);
  ASSERT_EQ(m.ftruncate(fd, 4), 0);  // a cut after the sync: the disk still holds the longer file
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"OLD", "01ab456789ta"}}));
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), (Contents{{"OLD", "01ab"}}));
  close(fd);
}

TEST_F(PowerCutTest, ARenameOverAFileTakesEffectWhenTheDirectoryIsSynced) {
  d.write("INX", "old");
  PowerCut m(d.dir.path);
  const int fd = create(m, "INX.NEW");
  put(m, fd, "new");
  ASSERT_EQ(m.fdatasync(fd), 0);
  ASSERT_EQ(m.rename(d.path("INX.NEW").c_str(), d.path("INX").c_str()), 0);
  EXPECT_EQ(d.read("INX"), "new");
  // The fate of the writes makes no difference here, because until the directory is synced the
  // name INX still leads to the old file.
  for (const Kind k : {Kind::WritesLost, Kind::WritesKept})
    EXPECT_EQ(contents(m.afterCut(k)), (Contents{{"INX", "old"}}));
  EXPECT_EQ(contents(m.afterCut(Kind::NamesKept)), (Contents{{"INX", "new"}})) << "synced before the rename";
  // INX.NEW is not listed: it was created and renamed away between two syncs, so it is absent both
  // on the disk and in the directory.
  EXPECT_EQ(m.unsyncedNames(), std::vector<std::string>{"INX"});
  syncDirectory(m);
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"INX", "new"}}));
  close(fd);
}

TEST_F(PowerCutTest, ARenameOfAFileNotSyncedLeavesItsNameWithoutItsBytes) {
  d.write("INX", "old");
  PowerCut m(d.dir.path);
  const int fd = create(m, "INX.NEW");
  put(m, fd, "new");
  ASSERT_EQ(m.rename(d.path("INX.NEW").c_str(), d.path("INX").c_str()), 0);
  // This makes the rename durable although the new file's bytes were never synced. With the writes
  // lost, INX is then empty, neither old nor new, which is why a file must be synced before it is
  // renamed into place.
  syncDirectory(m);
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"INX", ""}}));
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), (Contents{{"INX", "new"}}));
  close(fd);
}

TEST_F(PowerCutTest, RemovedAndLinkedNamesAreAsTheDirectoryWasLastSynced) {
  d.write("DTA", "records");
  d.write("JOURNAL", "entries");
  PowerCut m(d.dir.path);
  ASSERT_EQ(m.link(d.path("DTA").c_str(), d.path("DTA.~1~").c_str()), 0);
  ASSERT_EQ(m.unlink(d.path("JOURNAL").c_str()), 0);
  // Without a directory sync the removed JOURNAL is back and the new link is gone.
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"DTA", "records"}, {"JOURNAL", "entries"}}));
  EXPECT_EQ(m.unsyncedNames(), (std::vector<std::string>{"DTA.~1~", "JOURNAL"}));
  syncDirectory(m);
  const DirectoryFiles after = m.afterCut(Kind::WritesLost);
  EXPECT_EQ(contents(after), (Contents{{"DTA", "records"}, {"DTA.~1~", "records"}}));
  EXPECT_EQ(after.names.at("DTA").file, after.names.at("DTA.~1~").file) << "a link is one file under two names";
  TempDir cut;
  // Writing the state out has to recreate the shared file as a real hard link. Reading it back
  // must give an equal state, and the link count of 2 confirms it on the file system.
  after.writeInto(cut.path);
  EXPECT_EQ(DirectoryFiles::of(cut.path), after);
  struct stat st {};
  ASSERT_EQ(stat((cut.path / "DTA").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
}

// Changes of names not yet synced may reach the disk in any order: a rename may last while the
// link made before it is lost.
TEST_F(PowerCutTest, EachUnsyncedChangeOfANameMayBeLostAloneWhileTheOthersLast) {
  d.write("INX", "old");
  PowerCut m(d.dir.path);
  const int fd = create(m, "INX.NEW");
  put(m, fd, "new");
  // With the bytes synced, the differences below come from the names alone.
  ASSERT_EQ(m.fdatasync(fd), 0);
  ASSERT_EQ(m.link(d.path("INX").c_str(), d.path("INX.~1~").c_str()), 0);
  ASSERT_EQ(m.rename(d.path("INX.NEW").c_str(), d.path("INX").c_str()), 0);
  // The changes are numbered in the order made: 0 creates INX.NEW, 1 links INX.~1~, 2 renames.
  // afterCutKeeping drops the one whose number it is given and applies the others.
  ASSERT_EQ(m.unsyncedChanges(), 3u);
  EXPECT_EQ(contents(m.afterCutKeeping(Kind::WritesLost, 0)), (Contents{{"INX", "old"}, {"INX.~1~", "old"}}))
      << "the new file's name lost, and the rename of it with it";
  EXPECT_EQ(contents(m.afterCutKeeping(Kind::WritesLost, 1)), (Contents{{"INX", "new"}})) << "the backup lost";
  EXPECT_EQ(contents(m.afterCutKeeping(Kind::WritesLost, 2)),
            (Contents{{"INX", "old"}, {"INX.NEW", "new"}, {"INX.~1~", "old"}}))
      << "the rename lost";
  syncDirectory(m);
  EXPECT_EQ(m.unsyncedChanges(), 0u);
  close(fd);
}

// A write in place that a cut tears: the disk holds the first part of it, the rest as it was;
// or the file's writes all reach the disk while another's do not.
TEST_F(PowerCutTest, AnUnsyncedWriteMayBeTornWithTheWritesBeforeItWhole) {
  d.write("INX", "aaaaaaaa");
  d.write("DTA", "records");
  PowerCut m(d.dir.path);
  const int fd = m.open(d.path("INX").c_str(), O_RDWR, 0);
  put(m, fd, "bb", 0);
  put(m, fd, "cccc", 4);
  // One state per write, torn halfway, then one with the file's writes whole. "bb" at 0 torn after
  // one byte gives "baaaaaaa"; with it whole, "cccc" at 4 torn after two gives "bbaaccaa"; both
  // whole give "bbaacccc".
  std::vector<Contents> torn;
  for (const DirectoryFiles& f : m.afterTornWrites()) torn.push_back(contents(f));
  EXPECT_EQ(torn, (std::vector<Contents>{{{"DTA", "records"}, {"INX", "baaaaaaa"}},
                                         {{"DTA", "records"}, {"INX", "bbaaccaa"}},
                                         {{"DTA", "records"}, {"INX", "bbaacccc"}}}));
  ASSERT_EQ(m.fdatasync(fd), 0);
  EXPECT_TRUE(m.afterTornWrites().empty());
  close(fd);
}

TEST_F(PowerCutTest, AFileMadeWhereAnotherWasRemovedStartsEmptyOnTheDisk) {
  d.write("A", "synced long ago");
  PowerCut m(d.dir.path);
  ASSERT_EQ(m.unlink(d.path("A").c_str()), 0);
  const int fd = create(m, "A");  // may well get the inode just freed
  put(m, fd, "fresh");
  syncDirectory(m);
  // If the model carried synced bytes over by inode number or by name, "synced long ago" would
  // appear here instead of an empty file.
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"A", ""}}));
  EXPECT_EQ(contents(m.afterCut(Kind::WritesKept)), (Contents{{"A", "fresh"}}));
  close(fd);
}

TEST_F(PowerCutTest, AFailedSyncMakesNothingDurableAndCallsElsewhereAreNotRecorded) {
  // Placed beneath the model, this plan makes the first sync fail with EIO; the later sync of the
  // file elsewhere succeeds.
  FaultPlan failingSync{0, 0, FaultPlan::Outcome::Fails, 1, EIO};
  d.write("OLD", "old");
  TempDir elsewhere;
  PowerCut m(d.dir.path, failingSync);
  int points = 0;
  m.atEachPoint = [&](int n) { points = n; };
  const int fd = m.open(d.path("OLD").c_str(), O_RDWR, 0);
  put(m, fd, "new");
  EXPECT_NE(m.fdatasync(fd), 0);
  // The failed sync counts for nothing, so the disk still has the old bytes.
  EXPECT_EQ(contents(m.afterCut(Kind::WritesLost)), (Contents{{"OLD", "old"}}));
  const int other = m.open((elsewhere.path / "CSV").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  put(m, other, "rows");
  ASSERT_EQ(m.fdatasync(other), 0);
  EXPECT_EQ(points, 2) << "the write and the sync of OLD alone";
  EXPECT_EQ(m.events().size(), 2u);
  // The sync is recorded as an event even though it failed; being recorded and making bytes
  // durable are separate things.
  EXPECT_EQ(m.events()[1].kind, FileEvent::Kind::SyncFile);
  close(fd);
  close(other);
}

}  // namespace
}  // namespace tablorix::testing
