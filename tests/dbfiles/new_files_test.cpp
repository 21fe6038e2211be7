/*
 * Checks how a replacement file is made beside the file it will replace, and how numbered backups
 * named like "SALES.INX.~4~" are kept, using real files in a directory made for each case. The
 * functions reach the system through a FileCalls object, so tests can pass one that lacks hard
 * links or fails a chosen call. Tests that depend on giving files to another user run only as
 * root. Locks are checked through a second descriptor, and inode numbers tell a link or an
 * untouched file from a newly made one.
 */
#include "common/file_descriptor.h"
#include "dbfiles/new_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dbfiles/step_crash.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// Another user and a group neither that user nor root is in.
constexpr uid_t kOther = 1000;
constexpr gid_t kNoGroup = 65534;

// Uses lstat so that a symbolic link is described itself, not its target; the planted links below
// depend on that. If the call fails, the test is marked failed but goes on with a zeroed struct.
struct stat statusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(NewFile, IsMadeEmptyAndLockedWithTheModeOwnerAndGroupOfTheFileItReplaces) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  d.write("SALES.DTA", "records");
  chown(d.path("SALES.DTA").c_str(), kOther, kNoGroup);
  chmod(d.path("SALES.DTA").c_str(), 0640);
  // The result has to stay in scope until the end, because the lock checked below lasts only as
  // long as it does.
  const NewFile made = makeNewFile(d.path("SALES.DTA.NEW"), d.path("SALES.DTA"), FileRole::Data, systemFileCalls());
  EXPECT_EQ(made.lock, LockResult::Locked);
  const struct stat st = statusOf(d.path("SALES.DTA.NEW"));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kNoGroup);
  EXPECT_EQ(st.st_size, 0);
  // flock belongs to the open file description, so a second open conflicts with the first even
  // within one process.
  const FileDescriptor other(open(d.path("SALES.DTA.NEW").c_str(), O_RDONLY));
  EXPECT_NE(flock(other.get(), LOCK_EX | LOCK_NB), 0);
}

// Made by a user who may not give it the group: no one in the group the file gets instead may
// do more with it than others could with the old one.
TEST(NewFile, WhereTheGroupCannotBeKeptItGetsTheBitsOfOthers) {
  SKIP_UNLESS_ROOT();
  // The group's bits are replaced by those of others: 0664 becomes 0644, while 0660 and 0640 both
  // become 0600 because others had nothing.
  for (const auto& [mode, expected] : {std::pair{0664u, 0644u}, {0660u, 0600u}, {0640u, 0600u}}) {
    FileDir d;
    // The directory goes to kOther, who could not create the new file in it otherwise.
    chown(d.dir.path.c_str(), kOther, kOther);
    d.write("SALES.INX", "index");
    chown(d.path("SALES.INX").c_str(), kOther, kNoGroup);
    chmod(d.path("SALES.INX").c_str(), mode);
    {
      // Just the making runs as kOther. The files around it must be set up as root, since an
      // ordinary user can neither give files away nor assign a group they are not in.
      EffectiveUser as(kOther);
      makeNewFile(d.path("SALES.INX.NEW"), d.path("SALES.INX"), FileRole::Index, systemFileCalls());
    }
    const struct stat st = statusOf(d.path("SALES.INX.NEW"));
    EXPECT_EQ(st.st_mode & 07777, expected) << std::oct << mode;
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_gid, kOther);
  }
}

TEST(NewFile, ALeftoverOfTheProgramsOwnIsRemovedFirst) {
  FileDir d;
  d.write("SALES.INX", "index");
  d.write("SALES.INX.NEW", "left by a run cut short");
  const ino_t leftover = statusOf(d.path("SALES.INX.NEW")).st_ino;
  const FileDescriptor held(open(d.path("SALES.INX.NEW").c_str(), O_RDONLY));  // so that its inode is not reused
  {
    // The block ends the life of this NewFile and with it the lock, which would otherwise make the
    // flock below fail.
    const NewFile made = makeNewFile(d.path("SALES.INX.NEW"), d.path("SALES.INX"), FileRole::Index, systemFileCalls());
    EXPECT_EQ(made.lock, LockResult::Locked);
    EXPECT_EQ(d.read("SALES.INX.NEW"), "");
    EXPECT_NE(statusOf(d.path("SALES.INX.NEW")).st_ino, leftover);
  }
  // One that another run holds is in use, and stays.
  const FileDescriptor other(open(d.path("SALES.INX.NEW").c_str(), O_RDONLY));
  ASSERT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
  // flock is advisory, so this write goes through despite the lock; the text then shows whether
  // the refused call emptied the file.
  d.write("SALES.INX.NEW", "being made");
  EXPECT_EQ(makeNewFile(d.path("SALES.INX.NEW"), d.path("SALES.INX"), FileRole::Index, systemFileCalls()).lock,
            LockResult::InUse);
  EXPECT_EQ(d.read("SALES.INX.NEW"), "being made");
}

// What another user plants where the program makes its file, in a directory all may write to:
// never taken, never changed, never followed.
TEST(NewFile, WhatAnotherUserPlantedIsRefusedAndStays) {
  SKIP_UNLESS_ROOT();
  const struct {
    const char* what;
    void (*plant)(const FileDir&);
  } plants[] = {
      {"a file", [](const FileDir& d) { d.write("SALES.INX.NEW", "theirs"); }},
      {"a link to a file of theirs",
       [](const FileDir& d) {
         d.write("theirs", "theirs");
         chown(d.path("theirs").c_str(), kOther, kOther);
         fs::create_symlink(d.path("theirs"), d.dir.path / "SALES.INX.NEW");
       }},
      {"a link to the database's own index",
       [](const FileDir& d) { fs::create_symlink(d.path("SALES.INX"), d.dir.path / "SALES.INX.NEW"); }},
      {"a directory", [](const FileDir& d) { fs::create_directory(d.dir.path / "SALES.INX.NEW"); }},
      {"a FIFO", [](const FileDir& d) { mkfifo(d.path("SALES.INX.NEW").c_str(), 0666); }},
  };
  for (const auto& p : plants) {
    SCOPED_TRACE(p.what);
    FileDir d;
    // World-writable with the sticky bit, as /tmp is: anyone may create names here, but not remove
    // those of others.
    chmod(d.dir.path.c_str(), 01777);
    d.write("SALES.INX", "index");
    p.plant(d);
    // lchown changes the owner of the link itself. chown would follow it and hand over the target,
    // which in one case is the database's own index.
    lchown(d.path("SALES.INX.NEW").c_str(), kOther, kOther);
    const struct stat before = statusOf(d.path("SALES.INX.NEW"));
    EXPECT_EQ(failureOf([&] { makeNewFile(d.path("SALES.INX.NEW"), d.path("SALES.INX"), FileRole::Index, systemFileCalls()); }),
              failedAt(failure_code::ForeignFile, site::IndexOpen));
    // The same inode means the planted item was neither removed nor made anew; for links, the
    // checks of SALES.INX and "theirs" show that nothing was written through them.
    const struct stat after = statusOf(d.path("SALES.INX.NEW"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(d.read("SALES.INX"), "index");
    if (d.exists("theirs")) {
      EXPECT_EQ(d.read("theirs"), "theirs");
    }
  }
}

TEST(Backup, TakesTheNumberAfterTheHighestAndNeverReplacesOne) {
  FileDir d;
  d.write("SALES.INX", "now");
  d.write("SALES.INX.~1~", "first");
  d.write("SALES.INX.~3~", "third");
  d.write("SALES.INX.~04x~", "not a numbered backup");
  d.write("SALES.INX.BAK", "of an earlier version");
  // The highest numbered name is 3, so the result is 4. The gap at 2 is not filled, and "~04x~"
  // and "BAK" do not count.
  const long n = nextBackupNumber(d.path("SALES.INX"), FileRole::Index, systemFileCalls());
  EXPECT_EQ(n, 4);
  keepAsBackup(d.path("SALES.INX"), n, FileRole::Index, systemFileCalls(), BackupKind::LinkWhereItCan);
  EXPECT_EQ(d.read("SALES.INX.~4~"), "now");
  EXPECT_EQ(d.read("SALES.INX"), "now");
  EXPECT_EQ(nextBackupNumber(d.path("SALES.INX"), FileRole::Index, systemFileCalls()), 5);
  // Number 3 is passed on purpose although it is taken: linking and copying must both fail with
  // EEXIST instead of replacing the backup.
  for (const BackupKind kind : {BackupKind::LinkWhereItCan, BackupKind::Copy})
    EXPECT_EQ(failureOf([&] { keepAsBackup(d.path("SALES.INX"), 3, FileRole::Index, systemFileCalls(), kind); }).first,
              EEXIST);
  EXPECT_EQ(d.read("SALES.INX.~1~") + d.read("SALES.INX.~3~") + d.read("SALES.INX.BAK"), "firstthirdof an earlier version");
}

TEST(Backup, ADirectoryThatCannotBeReadIsAFailureNotANumberThatCouldReplaceABackup) {
  FileDir d;
  d.write("SALES.INX", "now");
  // Overrides opendir alone, so the failure can come from nothing but the listing. Taking an
  // unreadable directory for an empty one would restart the numbers at 1.
  struct NoListing final : FileCalls {
    DIR* opendir(const char*) override {
      errno = EIO;
      return nullptr;
    }
  } calls;
  EXPECT_EQ(failureOf([&] { nextBackupNumber(d.path("SALES.INX"), FileRole::Index, calls); }).first, EIO);
}

TEST(Backup, IsACopyWithTheModeAndOwnerWhereThereAreNoHardLinks) {
  FileDir d;
  d.write("SALES.DTA", "records");
  chmod(d.path("SALES.DTA").c_str(), 0604);
  // Root is needed to change the owner. Run by anyone else, the comparisons of owner and group
  // below still hold for the user's own file.
  if (geteuid() == 0) chown(d.path("SALES.DTA").c_str(), kOther, kNoGroup);
  NoHardLinks noLinks(systemFileCalls());
  keepAsBackup(d.path("SALES.DTA"), 1, FileRole::Data, noLinks, BackupKind::LinkWhereItCan);
  EXPECT_EQ(d.read("SALES.DTA.~1~"), "records");
  const struct stat original = statusOf(d.path("SALES.DTA")), backup = statusOf(d.path("SALES.DTA.~1~"));
  // A different inode proves that a copy was made, since a hard link would share it.
  EXPECT_NE(backup.st_ino, original.st_ino);
  EXPECT_EQ(backup.st_mode & 07777, 0604u);
  EXPECT_EQ(backup.st_uid, original.st_uid);
  EXPECT_EQ(backup.st_gid, original.st_gid);
  EXPECT_TRUE(backupAddsNothing(d.path("SALES.DTA"), 1, FileRole::Data, systemFileCalls()));
  EXPECT_FALSE(d.exists("SALES.DTA.~NEW~")) << "the name it was made under";
  // Renamed into its name, where no link can be made, only while none stands there.
  d.write("SALES.DTA", "records changed");
  EXPECT_EQ(failureOf([&] { keepAsBackup(d.path("SALES.DTA"), 1, FileRole::Data, noLinks, BackupKind::LinkWhereItCan); }).first,
            EEXIST);
  EXPECT_EQ(d.read("SALES.DTA.~1~"), "records");
  EXPECT_FALSE(d.exists("SALES.DTA.~NEW~"));
  // A copy that fails part-way is removed again.
  FaultPlan plan{1, 3};
  // Wrapping the fault plan combines both conditions: links are refused, which forces a copy, and
  // the copy then hits the planned failure.
  NoHardLinks failing(plan);
  EXPECT_EQ(failureOf([&] { keepAsBackup(d.path("SALES.DTA"), 2, FileRole::Data, failing, BackupKind::LinkWhereItCan); }).first,
            EIO);
  EXPECT_FALSE(d.exists("SALES.DTA.~2~"));
  EXPECT_FALSE(d.exists("SALES.DTA.~NEW~"));
}

// Of a file that is then rewritten in place (the index): always a copy, which a rewrite of the
// file does not reach.
TEST(Backup, AsACopyIsNeverALink) {
  FileDir d;
  const std::string index(5000, 'i');
  d.write("SALES.INX", index);
  keepAsBackup(d.path("SALES.INX"), 1, FileRole::Index, systemFileCalls(), BackupKind::Copy);
  EXPECT_NE(statusOf(d.path("SALES.INX.~1~")).st_ino, statusOf(d.path("SALES.INX")).st_ino);
  EXPECT_EQ(d.read("SALES.INX.~1~"), index);
  EXPECT_TRUE(backupAddsNothing(d.path("SALES.INX"), 1, FileRole::Index, systemFileCalls()));
  // One byte changes and the length stays at 5000, so the difference can be found only by
  // comparing contents. Were the backup a link, it would have changed too and still matched.
  d.write("SALES.INX", "j" + index.substr(1));
  EXPECT_FALSE(backupAddsNothing(d.path("SALES.INX"), 1, FileRole::Index, systemFileCalls()));
}

}  // namespace
}  // namespace tablorix::testing
