#include "control/browse_cycle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "console/terminal_signals.h"
#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

TEST(BrowseCycle, HangUpAfterAChangeRewritesTheIndex) {
  Harness h;
  writeSales(h, threeSales());
  h.backend.closeSignal = SIGHUP;
  auto r = h.run({"sales"}, {"Q", "PgDn"});
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_EQ(r.exitStatus, exit_status::SignalBase + SIGHUP);
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 8), "QmBo0001");
  EXPECT_FALSE(h.backend.started);  // the terminal is given back
}

TEST(BrowseCycle, TerminateWithoutAChangeLeavesTheFiles) {
  Harness h;
  writeSales(h, threeSales());
  const std::string index = h.readFile("SALES.INX");
  h.backend.closeSignal = SIGTERM;
  auto r = h.run({"sales"}, {"Qqq"});  // typed but not accepted: the record is not written
  EXPECT_EQ(r.exitStatus, exit_status::SignalBase + SIGTERM);
  EXPECT_EQ(h.readFile("SALES.INX"), index);
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 5), "Smith");
}

TEST(BrowseCycle, FailureWhileBrowsingPrintsTheErrorReportOverTheScreen) {
  Harness h;
  DatabaseSpec db = threeSales();
  db.layout = IndexLayout::Binary;
  writeSales(h, db);
  std::string index = h.readFile("SALES.INX");
  index.replace(6 + 4, 2, "\xFF\xFF");  // entry 2 names record -1: live, but unreadable
  h.writeFile("SALES.INX", index);
  auto r = h.run({"sales/3"}, {"Q", "PgDn"});
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_EQ(r.fatalMessage.substr(0, 6), "Error ");
  EXPECT_NE(r.fatalMessage.find(" occurred at line "), std::string::npos);
  // The line stands at the cursor over the browse screen, which is otherwise as it was.
  const TextScreen& s = h.screen();
  const int row = s.cursor.row - 1;
  EXPECT_NE(rowText(s, row).find(r.fatalMessage), std::string::npos);
  EXPECT_EQ(recordShown(s), 1);
  EXPECT_EQ(trimmedRow(s, 25).substr(0, 5), "1Help");
  // Record 1 was written back before the failure; the index is rewritten so that the record
  // is found by what it now holds.
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 5), "Qmith");
  index[0] = 'Q';
  EXPECT_EQ(h.readFile("SALES.INX"), index);
}

TEST(BrowseCycle, SecondDatabaseStartsOverButKeepsTheFindState) {
  Harness h;
  DatabaseSpec first = threeSales();
  first.layout = IndexLayout::Binary;
  writeSales(h, first);
  DatabaseSpec other = fiveSales();
  other.name = "OTHER";
  writeDatabase(h.dir.path.string(), other);
  h.run({"sales/3"}, {"F8", "Jo", "Enter", "Esc", "C", "other", "Enter"});
  EXPECT_EQ(h.program.db.index.layout, IndexLayout::Decimal);
  EXPECT_EQ(h.program.browse.position, 1);
  EXPECT_EQ(h.program.find.findKey.substr(0, 2), "Jo");
  EXPECT_EQ(h.program.find.scanPosition, 2);
}

// A console on which SIGTERM comes from outside as soon as a screen with the text on the row is
// shown, while the program works and waits for no key.
struct SignalledConsole final : ScriptedBackend {
  int row = 0;
  std::string text;
  bool sent = false;
  void present(const TextScreen& screen) override {
    ScriptedBackend::present(screen);
    if (!sent && rowText(screen, row).find(text) != std::string::npos) {
      sent = true;
      raise(SIGTERM);
    }
  }
};

// Runs the program in a child process, whose signal handlers and noted signal are its own;
// returns its exit status, or 91 when the check of the program's state afterwards fails. The
// files stay for the parent to read.
int runInChild(Harness& h, SignalledConsole& console, const std::vector<std::string>& script,
               const std::function<bool(const Program&)>& check = [](const Program&) { return true; }) {
  const pid_t child = fork();
  if (child == 0) {
    catchTerminalSignals();
    for (const Key& k : keysFromScript(script)) console.keys.push_back(k);
    h.program.console.backend = &console;
    const RunResult r = h.run({"sales"}, {});
    _exit(r.scriptEnded ? 90 : check(h.program) ? r.exitStatus : 91);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(BrowseCycle, ASignalWhileTheIndexLoadsEndsTheLoadBetweenBlocks) {
  Harness h;
  std::vector<RecordSpec> records(3999, RecordSpec{{"Same", "Town"}});
  writeSales(h, salesDatabase(records));
  const std::string index = h.readFile("SALES.INX");
  const std::string data = h.readFile("SALES.DTA");
  SignalledConsole console;
  console.row = 11;
  console.text = "Loading INX file";
  // The load stops after its first block of 1000 entries, without an end marker met.
  const auto stoppedAfterOneBlock = [](const Program& p) {
    return p.db.index.endPos == 0 && p.db.index.entries.size() == 1000u * 8;
  };
  EXPECT_EQ(runInChild(h, console, {}, stoppedAfterOneBlock), exit_status::SignalBase + SIGTERM);
  EXPECT_TRUE(h.readFile("SALES.INX") == index);
  EXPECT_TRUE(h.readFile("SALES.DTA") == data);
}

TEST(BrowseCycle, ASignalWhileTheIndexIsRewrittenEndsTheProgramOnceItIsWritten) {
  // Leaving through E, or changing to another database through C, whose name prompt then
  // never comes.
  for (const char* choice : {"E", "C"}) {
    Harness h;
    writeSales(h, threeSales());
    SignalledConsole console;
    console.row = 17;
    console.text = "Re-writing INX file. Stand-by.";
    const auto neverAsked = [](const Program& p) { return p.nameSource != NameSource::ChangeRequested; };
    EXPECT_EQ(runInChild(h, console, {"Q", "PgDn", "Esc", choice, "other", "Enter"}, neverAsked),
              exit_status::SignalBase + SIGTERM)
        << choice;
    EXPECT_EQ(h.readFile("SALES.INX").substr(0, 8), "QmBo0001") << choice;
  }
}

}  // namespace
}  // namespace tablorix::testing
