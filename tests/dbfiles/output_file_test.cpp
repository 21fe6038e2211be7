#include "dbfiles/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dbfiles/step_crash.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Rows of more than one write's worth, so that the file is written in pieces.
std::string manyRows() {
  std::string rows;
  for (int i = 0; rows.size() < 200 * 1024; ++i) rows += "row " + std::to_string(i) + ",\"a value\"\n";
  return rows;
}

void writeInPieces(OutputFile& out, const std::string& text) {
  for (size_t at = 0; at < text.size(); at += 1000) out << std::string_view(text).substr(at, 1000);
}

// Whole, in FILE's place, with FILE's mode; nothing else beside it.
TEST(OutputFile, TakesTheOldFilesPlaceWholeWithItsMode) {
  FileDir d;
  d.write("out.csv", "old rows\n");
  chmod(d.path("out.csv").c_str(), 0640);
  const std::string rows = manyRows();
  {
    OutputFile out(d.path("out.csv"), systemFileCalls());
    writeInPieces(out, rows);
    EXPECT_EQ(d.read("out.csv"), "old rows\n") << "the old file stays until the new one is whole";
    out.putInPlace();
  }
  EXPECT_EQ(d.read("out.csv"), rows);
  EXPECT_EQ(modeOf(d.path("out.csv")), 0640u);
  EXPECT_FALSE(d.exists("out.csv.~NEW~"));
}

TEST(OutputFile, IsMadeWithTheUmasksModeWhereNoFileStood) {
  FileDir d;
  const mode_t umaskBefore = umask(027);
  {
    OutputFile out(d.path("new.csv"), systemFileCalls());
    out << "a,b\n";
    out.putInPlace();
  }
  umask(umaskBefore);
  EXPECT_EQ(d.read("new.csv"), "a,b\n");
  EXPECT_EQ(modeOf(d.path("new.csv")), 0640u);
}

// A command that is refused or fails drops its output: FILE as it was, and nothing beside it.
TEST(OutputFile, DroppedUnfinishedLeavesTheOldFileAndNothingElse) {
  FileDir d;
  d.write("out.csv", "old rows\n");
  {
    OutputFile out(d.path("out.csv"), systemFileCalls());
    writeInPieces(out, manyRows());
    EXPECT_TRUE(d.exists("out.csv.~NEW~"));
  }
  EXPECT_EQ(d.read("out.csv"), "old rows\n");
  EXPECT_FALSE(d.exists("out.csv.~NEW~"));
  {
    OutputFile out(d.path("absent.csv"), systemFileCalls());
    out << "rows\n";
  }
  EXPECT_FALSE(d.exists("absent.csv"));
  EXPECT_FALSE(d.exists("absent.csv.~NEW~"));
}

// Each call that fails on the way, whichever it is: FILE as it was and no new file, or (a
// failure once the rename is made) the new file whole in its place.
TEST(OutputFile, AFailingCallLeavesTheOldFileOrTheWholeNewOne) {
  const std::string rows = manyRows();
  const auto run = [&](FileDir& d, FaultPlan& calls) {
    d.write("out.csv", "old rows\n");
    OutputFile out(d.path("out.csv"), calls);
    writeInPieces(out, rows);
    out.putInPlace();
  };
  FaultPlan counter;
  {
    FileDir d;
    run(d, counter);
  }
  ASSERT_GE(counter.writes, 3);
  ASSERT_EQ(counter.madeOf(FaultPlan::Call::Rename), 1);
  for (const NamedPlan& p : everyFailingCall(counter, {EIO, ENOSPC}, {0, 100})) {
    FileDir d;
    FaultPlan plan = p.plan;
    const auto [code, site] = failureOf([&] { run(d, plan); });
    const bool renamed = plan.madeOf(FaultPlan::Call::Rename) == 1 && plan.failing != FaultPlan::Call::Rename;
    if (code == 0) {
      EXPECT_EQ(d.read("out.csv"), rows) << p.what << ": done";
    } else if (renamed) {
      EXPECT_EQ(d.read("out.csv"), rows) << p.what << ": failed after the rename";
    } else {
      EXPECT_EQ(d.read("out.csv"), "old rows\n") << p.what;
    }
    const bool removalFailed = plan.failing == FaultPlan::Call::Unlink;
    if (!removalFailed) {
      EXPECT_FALSE(d.exists("out.csv.~NEW~")) << p.what;
    }
  }
}

// Killed at any call that changes the disk: FILE is the old file or the whole new one, and what
// the run left beside it is removed by the next run that writes FILE.
TEST(OutputFile, ACrashLeavesTheOldFileOrTheNewOneAndTheNextRunClearsUp) {
  const std::string rows = manyRows();
  for (int at = 1;; ++at) {
    FileDir d;
    d.write("out.csv", "old rows\n");
    StepCrash calls;
    calls.crashAt = at;
    bool crashed = false;
    try {
      OutputFile out(d.path("out.csv"), calls);
      writeInPieces(out, rows);
      out.putInPlace();
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
    const std::string now = d.read("out.csv");
    EXPECT_TRUE(now == "old rows\n" || now == rows) << "crash at call " << at;
    if (!crashed) break;
    OutputFile next(d.path("out.csv"), systemFileCalls());
    next << "next\n";
    next.putInPlace();
    EXPECT_EQ(d.read("out.csv"), "next\n") << "crash at call " << at;
    EXPECT_FALSE(d.exists("out.csv.~NEW~")) << "crash at call " << at;
  }
}

// Only a regular file is replaced: a rename over a directory, a device or a symbolic link would
// put the rows somewhere else than where the name leads.
TEST(OutputFile, WhatIsNoRegularFileIsRefusedAndNothingMade) {
  FileDir d;
  fs::create_directory(d.path("folder"));
  d.write("target.csv", "target\n");
  fs::create_symlink(d.path("target.csv"), d.path("link.csv"));
  for (const std::string name : {"folder", "link.csv"}) {
    const auto [code, site] = failureOf([&] { OutputFile out(d.path(name), systemFileCalls()); });
    EXPECT_EQ(code, failure_code::NotARegularFile) << name;
    EXPECT_FALSE(d.exists(name + ".~NEW~")) << name;
  }
  EXPECT_EQ(d.read("target.csv"), "target\n");
  EXPECT_EQ(failureOf([&] { OutputFile out("/dev/null", systemFileCalls()); }).first,
            static_cast<int>(failure_code::NotARegularFile));
  EXPECT_EQ(failureOf([&] { OutputFile out(d.path("no/such/folder.csv"), systemFileCalls()); }).first, ENOENT);
}

// Two runs writing one FILE at once: the second is refused while the first makes it.
TEST(OutputFile, ASecondRunOnTheSameFileIsRefusedWhileTheFirstMakesIt) {
  FileDir d;
  OutputFile first(d.path("out.csv"), systemFileCalls());
  first << "first\n";
  EXPECT_EQ(failureOf([&] { OutputFile second(d.path("out.csv"), systemFileCalls()); }).first, EBUSY);
  first.putInPlace();
  EXPECT_EQ(d.read("out.csv"), "first\n");
}

}  // namespace
}  // namespace tablorix::testing
