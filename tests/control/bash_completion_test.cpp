// The bash completion that `make install` and the package install, run in bash on the built
// program: what it offers for a command line is what the program takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "common/code_page.h"
#include "control/command_line.h"
#include "control/commands/data_command.h"
#include "control/commands/data_commands.h"
#include "harness/fixtures.h"

namespace tablorix {
namespace {

using Words = std::set<std::string>;

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What the completion offers for the words of a command line, the last the one completed, run
// in the folder given; the shell splits "--export=j" at the "=" as an interactive one does.
struct Completion : ::testing::Test {
  testing::TempDir dir;

  void SetUp() override {
    if (std::system("bash -c 'compgen -W x x' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash with completion";
  }

  Words offered(const std::vector<std::string>& words) {
    std::string line = "cd " + quoted(dir.path.string()) + " && source " + quoted(TABLORIX_BASH_COMPLETION) +
                       " && COMP_WORDS=(" + quoted(TABLORIX_PROGRAM);
    for (const std::string& w : words) line += " " + quoted(w);
    line += ") && COMP_CWORD=" + std::to_string(words.size()) + " && _tablorix; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const std::string script = (dir.path / "complete.sh").string();
    std::ofstream(script) << line << "\n";
    FILE* p = popen(("bash --norc --noprofile " + quoted(script) + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << out;
    Words result;
    std::istringstream lines(out);
    for (std::string w; std::getline(lines, w);)
      if (!w.empty()) result.insert(w);
    return result;
  }

  void touch(const std::string& name) { std::ofstream(dir.path / name) << ""; }
};

// Every command and every option that goes with one, as the commands' table names them, and
// the editor's options: a value-taking one offered with its "=".
TEST_F(Completion, OffersEveryOptionAndCommand) {
  const Words options = offered({"--"});
  for (const DataCommand* c : dataCommands()) {
    const std::string command = c->option.name;
    EXPECT_TRUE(options.contains("--" + command)) << command;
    for (const CommandOption* o : c->options) {
      const std::string option = "--" + std::string(o->name);
      EXPECT_TRUE(options.contains(option) || options.contains(option + "=")) << command << ": " << option;
    }
  }
  for (const char* o : {"--read-only", "--verbose", "--codepage=", "--help", "--version"})
    EXPECT_TRUE(options.contains(o)) << o;
  EXPECT_FALSE(options.contains("--export=")) << "its format is optional: --export alone is the command";
  const Words shortOnes = offered({"-"});
  for (const char* o : {"-R", "-v", "-h", "-V", "-o"}) EXPECT_TRUE(shortOnes.contains(o)) << o;
  EXPECT_EQ(offered({"--exp"}), Words{"--export"});
  EXPECT_EQ(offered({"--read-only", "--v"}), (Words{"--verbose", "--version"}));
}

// The values of an option, however the shell splits the word, and after the option as a word of
// its own.
TEST_F(Completion, OffersTheFormatsAndCodePages) {
  Words codePages;
  for (const int n : supportedCodePages()) codePages.insert(std::to_string(n));
  const struct {
    std::vector<std::string> words;
    Words values;
  } cases[] = {
      {{"--export", "="}, {"csv", "tsv", "json", "jsonl"}},
      {{"--export", "=", "js"}, {"json", "jsonl"}},
      {{"--export=js"}, {"--export=json", "--export=jsonl"}},
      {{"--info", "=", ""}, {"text", "json"}},
      {{"--codepage", "="}, codePages},
      {{"--codepage", "85"}, {"850", "852", "858"}},
      {{"--codepage", "=", "12"}, {"1252"}},
      {{"--codepage=86"}, {"--codepage=865"}},
      {{"--export", "--codepage", "=", "437", "--with", "="}, {}},
      {{"--pack", "S", "--backup", "=", "n"}, {"none", "numbered", "nil", "never"}},
      {{"--sort", "S", "K", "--backup=s"}, {"--backup=simple"}},
  };
  for (const auto& c : cases) EXPECT_EQ(offered(c.words), c.values) << ::testing::PrintToString(c.words);
}

// NAME: each .HDR file's name in any case without its extension, and the folders; an import's
// file and create's --fields-from are any file.
TEST_F(Completion, OffersDatabasesByTheirHeaderFiles) {
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "people.hdr", "Mixed.Hdr", "rows.csv", "two words.HDR",
                        ".hidden.HDR", "HDR"})
    touch(f);
  std::filesystem::create_directory(dir.path / "old");
  touch("old/ARCHIVE.hdr");
  const struct {
    std::vector<std::string> words;
    Words values;
  } cases[] = {
      {{""}, {"SALES", "people", "Mixed", "two words", "old"}},
      {{"s"}, {"SALES"}},
      {{"M"}, {"Mixed"}},
      {{"."}, {".hidden"}},
      {{"old/"}, {"old/ARCHIVE"}},
      {{"--check", "P"}, {"people"}},
      {{"--codepage", "850", "--export", "S"}, {"SALES"}},
      {{"--codepage=850", "--sort", "S"}, {"SALES"}},
      {{"--export", "SALES", ""}, {}},
      {{"--import", "SALES", "r"}, {"rows.csv"}},
      {{"--create", "NEW", "--fields-from", "r"}, {"rows.csv"}},
      {{"--export", "SALES", "-o", "r"}, {"rows.csv"}},
      {{"--export", "SALES", "--output", "=", "r"}, {"rows.csv"}},
      {{"--export", "-o", "rows.csv", "S"}, {"SALES"}},
      {{"--", "-"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(offered(c.words), c.values) << ::testing::PrintToString(c.words);
}

}  // namespace
}  // namespace tablorix
