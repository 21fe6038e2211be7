#include "dbfiles/lock_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "common/file_descriptor.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The lines of /proc/locks that name a file's holders: each lock of it once, by whoever took it;
// a process waiting for a lock holds none, and other files' locks are no one's.
TEST(LockHolders, AreTheProcessesTheSystemListsForTheFile) {
  const dev_t device = makedev(0x08, 0x1f);
  const ino_t inode = 393231;
  const struct {
    const char* name;
    std::string locks;
    std::vector<pid_t> pids;
  } cases[] = {
      {"an editor's lock", "1: FLOCK  ADVISORY  WRITE 4242 08:1f:393231 0 EOF\n", {4242}},
      {"readers sharing it", "1: FLOCK  ADVISORY  READ  11 08:1f:393231 0 EOF\n2: FLOCK  ADVISORY  READ  12 08:1f:393231 0 EOF\n",
       {11, 12}},
      {"one waiting", "1: FLOCK  ADVISORY  WRITE 7 08:1f:393231 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 8 08:1f:393231 0 EOF\n", {7}},
      {"another file, another device", "1: FLOCK  ADVISORY  WRITE 5 08:1f:393232 0 EOF\n2: POSIX  ADVISORY  WRITE 6 08:01:393231 0 EOF\n",
       {}},
      {"a record lock of it, named twice", "1: POSIX  ADVISORY  WRITE 9 08:1f:393231 0 EOF\n2: OFDLCK ADVISORY  READ  9 08:1f:393231 0 9\n",
       {9}},
      {"lines that are none", "garbage\n1: FLOCK\n1: FLOCK ADVISORY WRITE x 08:1f:393231 0 EOF\n1: FLOCK ADVISORY WRITE 3 08:1f:393231x 0 EOF\n",
       {}},
      {"nothing locked", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lockingProcesses(c.locks, device, inode), c.pids) << c.name;
}

// A lock this process takes is found as this process's, with its command line.
TEST(LockHolders, FindThisProcessWhereTheSystemTellsIt) {
  if (!std::ifstream("/proc/locks").good()) GTEST_SKIP() << "no /proc/locks here";
  FileDir d;
  d.write("SALES.INX", "\\");
  EXPECT_TRUE(lockHolders(d.path("SALES.INX"), systemFileCalls()).empty());
  const FileDescriptor held(::open(d.path("SALES.INX").c_str(), O_RDONLY));
  ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);
  const std::vector<LockHolder> holders = lockHolders(d.path("SALES.INX"), systemFileCalls());
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, getpid());
  ASSERT_FALSE(holders[0].arguments.empty());
  EXPECT_EQ(holders[0].arguments[0].substr(holders[0].arguments[0].rfind('/') + 1), program_invocation_short_name);
  EXPECT_TRUE(lockHolders(d.path("ABSENT.INX"), systemFileCalls()).empty());
}

}  // namespace
}  // namespace tablorix::testing
