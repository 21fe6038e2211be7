// What the terminal library once did for the program, in a real terminal: a window of any
// size, the stop and the return, a paste, the ways out at the notice, and every signal that
// would end the program.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

using TerminalWays = TerminalTest;

// The files of the database and whatever the program keeps beside them.
std::set<std::string> databaseFiles(const TmuxPane& p) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(p.dir.path))
    if (entry.path().filename().string().starts_with("PEOPLE")) names.insert(entry.path().filename().string());
  return names;
}

bool waitForFile(const TmuxPane& p, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(p.dir.path / name)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return true;
}

// The window's size set on the pane's terminal itself, past anything tmux would make: the
// program keeps drawing its screen in the top-left corner and answering keys at once.
TEST_P(TerminalWays, AHugeWindowChangesNothing) {
  openPeople();
  std::string tty = pane->tmux({"display", "-p", "-t", "e2e", "#{pane_tty}"});
  tty.erase(tty.find('\n'));
  for (const char* size : {"46341", "32767", "10000"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(runCommand({"stty", "-F", tty, "rows", size, "cols", size}).status, 0);
    pane->key("NPage");
    ASSERT_TRUE(pane->waitForRow(3, "Jones"));
    pane->key("PPage");
    ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  }
  changeRecordTwo();
  endThroughMenu(0);
  expectRecordTwoChanged();
  expectTerminalRestored();
}

// Under a shell with job control: stopped, the program gives the terminal back as the shell
// had it; continued, it takes it again and draws its screen afresh, and keys act at once and
// are not echoed. Stopped with SIGSTOP it cannot give the terminal back, and the shell may
// have set its own modes meanwhile: continued, the program makes them raw again.
TEST_P(TerminalWays, StoppedAndContinuedTheProgramTakesTheTerminalAgain) {
  struct Case {
    const char* name;
    int signal;
    const char* whileStopped;  // what the shell does before it continues the program
  };
  const Case cases[] = {
      {"SIGTSTP", SIGTSTP, ""},
      {"SIGSTOP", SIGSTOP, "stty icanon echo; printf '\\033[H\\033[2J'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
    pane->runShell(std::string("set -m\nsh -c 'echo $$ > program.pid; exec \"$TABLORIX\" people'\n") +
                   "s=$?\nstty -g > stty-stopped.txt\necho $s > stopped.part\nmv stopped.part stopped\n" +
                   c.whileStopped +
                   "while [ ! -f go ]; do sleep 0.05; done\nfg > /dev/null");
    ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
    ASSERT_TRUE(pane->waitForCursor(3, 14));
    ASSERT_EQ(kill(pane->programPid(), c.signal), 0);
    ASSERT_TRUE(waitForFile(*pane, "stopped"));
    EXPECT_EQ(std::atoi(pane->readFile("stopped").c_str()), 128 + c.signal);
    if (c.signal == SIGTSTP) {
      EXPECT_EQ(pane->readFile("stty-stopped.txt"), pane->readFile("stty-before.txt")) << "the terminal given back";
      EXPECT_TRUE(pane->waitFor([](const Shot& s) { return !s.alternateScreen && s.cursor.shown; },
                                "the shell's screen while stopped"));
    }
    pane->writeFile("go", "");
    ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma")) << "drawn again";
    ASSERT_TRUE(pane->waitForCursor(3, 14));
    pane->type("Q");  // in line mode this would wait for Enter, and be echoed
    ASSERT_TRUE(pane->waitForRow(3, "Qlpha Beta Gamma"));
    ASSERT_TRUE(pane->waitForCursor(3, 15));
    EXPECT_EQ(pane->last.row(24), "") << "nothing echoed";
    pane->key("F5");
    ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
    endThroughMenu(0);
    expectTerminalRestored();
  }
}

// A paste only types: the glyph of Esc in it is refused with the short tone instead of opening
// the menu, and its line end does nothing either, under every terminal type: the program asks
// for bracketed paste whether or not the type's entry tells of it.
TEST_P(TerminalWays, APastedTextOnlyTypes) {
  openPeople();
  const int bells = pane->bells();
  pane->tmux({"set-buffer", "-b", "paste", "--", "Caf\u00E9 \u2190Exit\n"});
  pane->tmux({"paste-buffer", "-p", "-b", "paste", "-t", "e2e"});
  ASSERT_TRUE(pane->waitForBells(bells + 1));
  ASSERT_TRUE(pane->waitForRow(3, "NAME        \u255FCaf\u00E9 Exita Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 23)) << "the line end did nothing";
  EXPECT_EQ(pane->last.row(13), "") << "no menu";
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), 1),
            testing::dataRecord(kPeopleFields, {"Caf\x82 Exita Gamma", "Boston", "555-0101"}));
  endThroughMenu(0);
}

// At the notice of a window too small, Esc and Ctrl-Q (as F10 and Alt-Q) leave the program as
// the menu's E does.
TEST_P(TerminalWays, AtTheNoticeEscOrCtrlQLeaves) {
  for (const char* key : {"Escape", "C-q"}) {
    SCOPED_TRACE(key);
    ASSERT_NO_FATAL_FAILURE(startWithRecordTwoChanged());
    pane->resize(80, 24);
    ASSERT_TRUE(pane->waitFor(
        [](const Shot& s) { return s.text().find("Ctrl-Q leaves TABLORIX.") != std::string::npos; },
        "the notice naming the ways out"));
    pane->type("x");  // dropped
    pane->key(key);
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    expectRecordTwoChanged();
    expectTerminalRestored();
  }
}

// A signal that asks the program to end (SIGHUP, SIGTERM, SIGINT and SIGQUIT sent with kill,
// since Ctrl-C and Ctrl-\\ are typed as characters, and any other that would end it without a
// word) leaves the database as the menu's E does; the status tells which signal.
TEST_P(TerminalWays, EndingSignalsRewriteTheIndexAndEndWith128PlusTheSignal) {
  for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    ASSERT_NO_FATAL_FAILURE(startWithRecordTwoChanged());
    EXPECT_EQ(endWithSignal(signal), 128 + signal);
    expectRecordTwoChanged();
    expectTerminalRestored();
  }
}

// A fault gives the terminal back as the shell had it and ends the program as the signal does;
// the index is not written from memory that may be wrong, so it stays as the program found it,
// beside the data record written before, and nothing else is made.
TEST_P(TerminalWays, FaultSignalsGiveTheTerminalBackAndLeaveTheIndexAsItWas) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    ASSERT_NO_FATAL_FAILURE(startWithRecordTwoChanged());
    const std::string index = pane->readFile("PEOPLE.INX");  // the program writes it only at the end
    EXPECT_EQ(endWithSignal(signal), 128 + signal);
    EXPECT_EQ(pane->readFile("PEOPLE.INX"), index);
    expectRecordTwoWritten();
    // The room kept for the index rewrite stays, blocks of nothing under a name of its own,
    // which the next open removes.
    EXPECT_EQ(databaseFiles(*pane), (std::set<std::string>{"PEOPLE.DTA", "PEOPLE.HDR", "PEOPLE.INX", "PEOPLE.INX.ROOM"}));
    EXPECT_EQ(pane->readFile("PEOPLE.INX.ROOM"), "");
    expectTerminalRestored();
    if (GetParam() == "linux") {
      EXPECT_TRUE(pane->last.shows("NAME        \u255FBrown")) << "the screen stands";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalWays, ::testing::ValuesIn(kTerminalTypes), termName);
// Two types whose entries tell of no bracketed paste, although urxvt and screen bracket pastes.
INSTANTIATE_TEST_SUITE_P(EntriesWithoutPaste, TerminalWays, ::testing::Values("rxvt-unicode-256color", "screen"), termName);

}  // namespace
}  // namespace tablorix::e2e
