// The program as a Unix tool: --help and --version, and no drawing into what is not a terminal.
#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

TEST(UnixTool, HelpAndVersionPrintAndEnd) {
  const CommandResult help = runCommand({TABLORIX_PROGRAM, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tablorix", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("/3"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  const CommandResult version = runCommand({TABLORIX_PROGRAM, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tablorix ") + TABLORIX_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// One line on standard error and status 3, nothing on standard output and no file touched.
void expectRefusedWithoutTerminal(const CommandResult& r) {
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tablorix: standard input and output must be a terminal\n");
}

TEST(UnixTool, WithoutATerminalSaysSoAndEnds) {
  testing::TempDir dir;
  expectRefusedWithoutTerminal(runCommand({TABLORIX_PROGRAM}));
  expectRefusedWithoutTerminal(runCommand({TABLORIX_PROGRAM, "people"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// In a terminal with one of the two streams elsewhere.
TEST(UnixTool, HalfATerminalIsRefusedToo) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* name;
    const char* snippet;
  } cases[] = {
      {"output to a file", "\"$TABLORIX\" people > out.txt 2> err.txt"},
      {"output to a pipe", "{ \"$TABLORIX\" people 2> err.txt; echo $? > st; } | cat > out.txt; (exit $(cat st))"},
      {"input from /dev/null", "\"$TABLORIX\" people < /dev/null 2> err.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxPane pane("tmux-256color");
    testing::writeDatabase(pane.dir.path.string(), peopleDatabase());
    const std::string index = pane.readFile("PEOPLE.INX");
    pane.runShell(c.snippet);
    const auto status = pane.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 3);
    EXPECT_EQ(pane.readFile("err.txt"), "tablorix: standard input and output must be a terminal\n");
    EXPECT_EQ(pane.readFile("out.txt"), "") << "nothing drawn into the file or pipe";
    EXPECT_EQ(pane.readFile("PEOPLE.INX"), index);
  }
}

// A terminal type without a terminfo entry, or one that cannot address the cursor: one line
// naming it, the error report's status, and the terminal left as it was.
TEST(UnixTool, UnknownOrUnaddressableTerminalTypeIsReported) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string type : {"no-such-terminal", "dumb"}) {
    SCOPED_TRACE(type);
    TmuxPane pane("tmux-256color");
    testing::writeDatabase(pane.dir.path.string(), peopleDatabase());
    const std::string index = pane.readFile("PEOPLE.INX");
    pane.runShell("TERM=" + type + " \"$TABLORIX\" people 2> err.txt");
    const auto status = pane.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(pane.readFile("err.txt").rfind("tablorix: cannot use the terminal type \"" + type + "\" (TERM)\n", 0), 0u)
        << pane.readFile("err.txt");
    EXPECT_EQ(pane.readFile("stty-after.txt"), pane.readFile("stty-before.txt"));
    EXPECT_EQ(pane.readFile("PEOPLE.INX"), index);
  }
}

}  // namespace
}  // namespace tablorix::e2e
