// What the terminal library once did for the program, in a real terminal: a window of any
// size, the stop and the return, a paste, the ways out at the notice, and every signal that
// would end the program.
#include <signal.h>

#include <chrono>
#include <thread>

#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

const std::string kChangedName = "Z\x94nes";

// On record 1: to record 2, type over its first two characters; the record is still the
// editor's.
void typeIntoRecordTwo(TmuxPane& p) {
  p.key("NPage");
  ASSERT_TRUE(p.waitForRow(3, "Jones"));
  p.type("Z\u00F6");
  ASSERT_TRUE(p.waitForRow(3, "Z\u00F6nes"));
  ASSERT_TRUE(p.waitForCursor(3, 16));
}

struct TerminalWays : TerminalTest {
  // A fresh pane with PEOPLE, record 2 changed and written back, record 3 on screen: the
  // index holds a change only the index rewrite saves.
  void startWithRecordTwoChanged() {
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
    openPeople();
    typeIntoRecordTwo(*pane);
    pane->key("NPage");
    ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  }
};

void expectIndexHasRecordTwoChanged(const TmuxPane& p) {
  EXPECT_EQ(indexEntryOf(p.readFile("PEOPLE.INX"), 2),
            testing::keyPart(kPeopleFields, {kChangedName, "Denver", "555-0102"}) + "0002");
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
  typeIntoRecordTwo(*pane);
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  endThroughMenu(0);
  expectIndexHasRecordTwoChanged(*pane);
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
// the menu, and where the terminal brackets pastes its line end does nothing either.
TEST_P(TerminalWays, APastedTextOnlyTypes) {
  openPeople();
  const bool bracketed = GetParam() == "tmux-256color" || GetParam().starts_with("xterm");
  const int bells = pane->bells();
  pane->tmux({"set-buffer", "-b", "paste", "--", "Caf\u00E9 \u2190Exit\n"});
  pane->tmux({"paste-buffer", "-p", "-b", "paste", "-t", "e2e"});
  ASSERT_TRUE(pane->waitForBells(bells + 1));
  if (bracketed) {
    ASSERT_TRUE(pane->waitForRow(3, "NAME        \u255FCaf\u00E9 Exita Gamma"));
    ASSERT_TRUE(pane->waitForCursor(3, 23)) << "the line end did nothing";
    pane->key("NPage");
  }
  // Unbracketed, the line end is Enter, which goes on to the next record.
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  EXPECT_EQ(pane->last.row(13), "") << "no menu";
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
    expectIndexHasRecordTwoChanged(*pane);
    expectTerminalRestored();
  }
}

// Any signal that would end the program without a word ends it as SIGTERM does.
TEST_P(TerminalWays, OtherEndingSignalsRewriteTheIndex) {
  for (int signal : {SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ASSERT_NO_FATAL_FAILURE(startWithRecordTwoChanged());
    ASSERT_EQ(kill(pane->programPid(), signal), 0);
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + signal);
    expectIndexHasRecordTwoChanged(*pane);
    expectTerminalRestored();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalWays, ::testing::ValuesIn(kTerminalTypes), termName);

}  // namespace
}  // namespace tablorix::e2e
