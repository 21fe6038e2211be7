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

// A standard output that cannot take the text (a full disk) is the error report, not success.
TEST(UnixTool, HelpAndVersionToAFullDiskFail) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    const CommandResult r = runCommand({"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " >/dev/full", TABLORIX_PROGRAM});
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(r.err, "tablorix: standard output: No space left on device\n") << option;
  }
}

// A command line the program cannot take: the reason and the usage line on standard error,
// nothing on standard output, status 64, no file touched.
TEST(UnixTool, AWrongCommandLineGetsTheUsageLine) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--bogus"}, "tablorix: unrecognized option '--bogus'\n"},
      {{"-x"}, "tablorix: invalid option -- 'x'\n"},
      {{"people", "stray"}, "tablorix: extra operand 'stray'\n"},
      {{"--export=xml", "people"}, "tablorix: invalid argument 'xml' for '--export': not an export format (csv, tsv, json, jsonl)\n"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    std::vector<std::string> argv = {TABLORIX_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult r = runCommand(argv);
    EXPECT_EQ(r.status, 64) << c.reason;
    EXPECT_EQ(r.out, "") << c.reason;
    EXPECT_EQ(r.err, std::string(c.reason) + "Usage: tablorix [OPTION]... [NAME[/3]]\nTry 'tablorix --help' for more information.\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  const CommandResult shortHelp = runCommand({TABLORIX_PROGRAM, "-h"});
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out.rfind("Usage: tablorix", 0), 0u);
  const CommandResult shortVersion = runCommand({TABLORIX_PROGRAM, "-V"});
  EXPECT_EQ(shortVersion.out, std::string("tablorix ") + TABLORIX_VERSION + "\n");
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

// Refused before the terminal is taken: one of the two streams elsewhere (status 3), or a
// terminal type without a terminfo entry or one that cannot address the cursor (status 1; the
// type named, a control character or a byte that is not UTF-8 in it shown as its code). One line on standard error,
// nothing drawn, the terminal left as it was and no file touched.
TEST(UnixTool, RefusedBeforeTheTerminalIsTaken) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::string notATerminal = "tablorix: standard input and output must be a terminal\n";
  const auto unusable = [](const std::string& shown) {
    return "tablorix: cannot use the terminal type \"" + shown + "\" (TERM)\n";
  };
  const struct {
    const char* name;
    std::string snippet;
    int status;
    std::string message;
  } cases[] = {
      {"output to a file", "\"$TABLORIX\" people > out.txt 2> err.txt", 3, notATerminal},
      {"output to a pipe", "{ \"$TABLORIX\" people 2> err.txt; echo $? > st; } | cat > out.txt; (exit $(cat st))", 3,
       notATerminal},
      {"input from /dev/null", "\"$TABLORIX\" people < /dev/null 2> err.txt", 3, notATerminal},
      {"an unknown type", "TERM=no-such-terminal \"$TABLORIX\" people 2> err.txt", 1, unusable("no-such-terminal")},
      {"a type without cursor addressing", "TERM=dumb \"$TABLORIX\" people 2> err.txt", 1, unusable("dumb")},
      {"a type with a sequence in it", "TERM=" + shellQuoted("bad\x1b[2J\xff\\") + " \"$TABLORIX\" people 2> err.txt", 1,
       unusable("bad\\x1b[2J\\xff\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxPane pane("tmux-256color");
    testing::writeDatabase(pane.dir.path.string(), peopleDatabase());
    const std::string index = pane.readFile("PEOPLE.INX");
    pane.runShell(c.snippet);
    const auto status = pane.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(pane.readFile("err.txt"), c.message);
    EXPECT_EQ(pane.readFile("out.txt"), "") << "nothing drawn into the file or pipe";
    EXPECT_EQ(pane.readFile("stty-after.txt"), pane.readFile("stty-before.txt"));
    EXPECT_EQ(pane.readFile("PEOPLE.INX"), index);
  }
}

}  // namespace
}  // namespace tablorix::e2e
