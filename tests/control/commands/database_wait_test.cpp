// --wait: a command tried again while another program holds the database, until it runs or its
// seconds have passed; without it the command ends at once with status 75.
#include <sys/file.h>

#include <gtest/gtest.h>

#include <functional>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The calls of the system, with the holder let go when a lock is first refused: the command
// finds the database in use once, and free when it tries again.
struct ReleasedOnRefusal final : FileCalls {
  std::function<void()> release;
  int refused = 0;
  int flock(int fd, int operation) override {
    const int result = FileCalls::flock(fd, operation);
    if (result != 0 && errno == EWOULDBLOCK) {
      ++refused;
      if (release) std::exchange(release, nullptr)();
      errno = EWOULDBLOCK;
    }
    return result;
  }
};

TEST(DatabaseWait, WaitsForTheDatabaseThenRuns) {
  for (const char* wait : {"--wait", "--wait=600"}) {
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    const std::string rows = run("export", {d.sales()}).out;
    LoadedDatabase editor;
    load(editor, d.sales());
    ReleasedOnRefusal calls;
    calls.release = [&] { closeRecordFile(editor.db.indexFile); };
    const Ran r = runLine({"--export", d.sales(), wait}, calls);
    EXPECT_EQ(r.status, 0) << wait << ": " << r.err;
    EXPECT_EQ(r.out, rows) << wait;
    EXPECT_EQ(r.err, "") << wait << ": no word of the tries before";
    EXPECT_EQ(calls.refused, 1) << wait;
  }
}

// Without --wait, with --wait=0, and past its seconds: status 75, and nothing done.
TEST(DatabaseWait, EndsWithStatus75WhenTheDatabaseStaysInUse) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  d.write("in.csv", "Ann,Rome\n");
  const std::string before = d.read("SALES.INX") + d.read("SALES.DTA");
  LoadedDatabase editor;
  load(editor, d.sales());
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--import", d.sales(), d.path("in.csv"), "--no-header"},
           {"--import", d.sales(), d.path("in.csv"), "--no-header", "--wait=0"},
           {"--sort", d.sales(), "CITY", "--wait=1"}}) {
    ReleasedOnRefusal calls;
    const Ran r = runLine(words, calls);
    EXPECT_EQ(r.status, 75) << words.back();
    const std::string& last = words.back();
    EXPECT_EQ(r.err, heldByThisProcess(d.sales(), last.starts_with("--wait") ? "; still so after " + last
                                                                              : "; try again later, or wait for it with --wait"))
        << last;
    if (words.back() != "--wait=1") {
      EXPECT_EQ(calls.refused, 1) << words.back() << ": tried once";
    }
  }
  EXPECT_EQ(d.read("SALES.INX") + d.read("SALES.DTA"), before);
}

// What --wait cannot take is a wrong command line, naming the value.
TEST(DatabaseWait, ABadNumberOfSecondsIsAUsageError) {
  for (const char* value : {"-1", "x", "", "1.5", "99999999999999999999"}) {
    try {
      parseCommandLine({"--export", "sales", "--wait=" + std::string(value)});
      ADD_FAILURE() << value << " taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, "invalid argument '" + std::string(value) +
                               "' for '--wait': a whole number of seconds, 0 or more, expected");
    }
  }
  EXPECT_THROW(parseCommandLine({"sales", "--wait"}), UsageError) << "the editor does not wait";
}

}  // namespace
}  // namespace tablorix::testing
