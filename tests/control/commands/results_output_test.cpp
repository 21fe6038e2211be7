// -o FILE, --output=FILE of the commands that write results (--export, --duplicates): FILE
// replaced only once the results are whole, or left as it was and nothing beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// The commands, each as a line before its -o, on a database with a group of duplicates.
struct ResultsCommand {
  const char* name;
  std::vector<std::string> (*words)(const std::string& database);
};
const ResultsCommand kCommands[] = {
    {"export", [](const std::string& db) { return std::vector<std::string>{"--export", db}; }},
    {"duplicates", [](const std::string& db) { return std::vector<std::string>{"--duplicates", db, "LASTNAME"}; }},
};

DatabaseSpec salesWithDuplicates() {
  return salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"smith", "Austin"}}});
}

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The rows in FILE, in the place of the old one once whole, with its mode, in each way of giving
// it; standard output keeps nothing but what -o - asks for.
TEST(ResultsOutput, TheRowsTakeTheFilesPlaceWhole) {
  for (const ResultsCommand& c : kCommands) {
    FileDir d;
    writeDatabase(d.path(""), salesWithDuplicates());
    const std::vector<std::string> line = c.words(d.sales());
    const std::string rows = runLine(line).out;
    ASSERT_NE(rows.find("Smith"), std::string::npos) << c.name;
    d.write("out.csv", "old rows\n");
    chmod(d.path("out.csv").c_str(), 0640);
    const std::vector<std::string> lines[] = {with(line, {"--output=" + d.path("out.csv")}),
                                              with(line, {"-o", d.path("out.csv")}),
                                              with({"-o" + d.path("out.csv")}, line)};
    for (const std::vector<std::string>& words : lines) {
      d.write("out.csv", "old rows\n");
      const Ran r = runLine(words);
      EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_EQ(d.read("out.csv"), rows) << c.name;
    }
    struct stat st {};
    ASSERT_EQ(stat(d.path("out.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
    EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX", "out.csv"})) << c.name;
    EXPECT_EQ(runLine(with(line, {"-o", "-"})).out, rows) << c.name;
  }
}

// A command that is refused or fails leaves the old file as it was and nothing beside it.
TEST(ResultsOutput, RefusedOrFailedLeavesTheOldFileAndNothingElse) {
  for (const ResultsCommand& c : kCommands) {
    FileDir d;
    writeDatabase(d.path(""), salesWithDuplicates());
    d.write("out.csv", "old rows\n");
    const std::vector<std::string> names = d.names();
    const std::vector<std::string> toFile = with(c.words(d.sales()), {"-o", d.path("out.csv")});
    {
      LoadedDatabase editor;
      load(editor, d.sales());
      EXPECT_EQ(runLine(toFile).status, 75) << c.name << ": in use";
    }
    {
      FileSizeLimit limit(20);  // a disk that fills part-way
      const Ran r = runLine(toFile);
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(r.err, "tablorix: " + d.path("out.csv.~NEW~") + ": File too large\n") << c.name;
    }
    EXPECT_EQ(d.read("out.csv"), "old rows\n") << c.name;
    EXPECT_EQ(d.names(), names) << c.name;
  }
  FileDir d;
  writeDatabase(d.path(""), salesWithDuplicates());
  const std::vector<std::string> names = d.names();
  EXPECT_EQ(runLine({"--duplicates", d.sales(), "TOWN", "-o", d.path("new.csv")}).status, 1) << "no such key";
  const std::string index = d.read("SALES.INX");
  d.write("SALES.INX", index.substr(0, 4) + "0099" + index.substr(8));  // an entry past the data
  EXPECT_EQ(runLine({"--export", d.sales(), "-o", d.path("new.csv")}).status, 1);
  EXPECT_EQ(d.names(), names) << "no file made for a refused command";
}

// A FILE whose directory is missing, or is not one, is told by the name given, with the reason:
// the name the results are made under first is the program's own business.
TEST(ResultsOutput, AFileThatCannotBeMadeWhereItIsGivenIsNamedAsGiven) {
  for (const ResultsCommand& c : kCommands) {
    FileDir d;
    writeDatabase(d.path(""), salesWithDuplicates());
    d.write("plain", "");
    const std::vector<std::string> names = d.names();
    const struct {
      std::string file, reason;
    } cases[] = {{d.path("nodir/x.csv"), "No such file or directory"}, {d.path("plain/x.csv"), "Not a directory"}};
    for (const auto& k : cases) {
      const Ran r = runLine(with(c.words(d.sales()), {"-o", k.file}));
      EXPECT_EQ(r.status, 2) << c.name << ": " << k.file;
      EXPECT_EQ(r.err, "tablorix: " + k.file + ": " + k.reason + "\n") << c.name;
      EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_EQ(d.names(), names) << c.name;
  }
}

// FILE is never one of the database's own files, under any name: they are refused, and stay.
TEST(ResultsOutput, RefusesToReplaceAFileOfTheDatabase) {
  for (const ResultsCommand& c : kCommands) {
    FileDir d;
    writeDatabase(d.path(""), salesWithDuplicates());
    ASSERT_EQ(link(d.path("SALES.HDR").c_str(), d.path("fields.txt").c_str()), 0);
    const std::string before = d.read("SALES.HDR") + d.read("SALES.INX") + d.read("SALES.DTA");
    for (const char* file : {"SALES.DTA", "SALES.INX", "SALES.HDR", "fields.txt"}) {
      const Ran r = runLine(with(c.words(d.sales()), {"-o", d.path(file)}));
      EXPECT_EQ(r.status, 1) << c.name << ": " << file;
      EXPECT_EQ(r.err, "tablorix: " + d.path(file) + ": is a file of the database " + d.sales() +
                           ": -o names a file the results are to replace\n")
          << c.name << ": " << file;
    }
    // The names the program keeps beside them: what it finds there it takes for its own.
    d.write("SALES.INX.~1~", "the index as it was\n");
    const std::vector<std::string> names = d.names();
    for (const char* file : {"SALES.INX.JOURNAL", "SALES.INX.ROOM", "SALES.DTA.NEW", "SALES.HDR.NEW",
                             "SALES.INX.~1~", "sales.dta.~2~", "SALES.INX~", "SALES.DTA.SAVED"}) {
      const Ran r = runLine(with(c.words(d.sales()), {"-o", d.path(file)}));
      EXPECT_EQ(r.status, 1) << c.name << ": " << file;
      EXPECT_EQ(r.err, "tablorix: " + d.path(file) + ": is a name the database " + d.sales() +
                           " keeps its own files under: -o names a file the results are to replace\n")
          << c.name << ": " << file;
    }
    EXPECT_EQ(d.names(), names) << c.name;
    EXPECT_EQ(d.read("SALES.INX.~1~"), "the index as it was\n") << c.name;
    EXPECT_EQ(d.read("SALES.HDR") + d.read("SALES.INX") + d.read("SALES.DTA"), before) << c.name;
    EXPECT_FALSE(d.exists("SALES.DTA.~NEW~")) << c.name;
    // A name that only begins as theirs, or stands in another directory, is a file like any other.
    ASSERT_EQ(mkdir(d.path("elsewhere").c_str(), 0755), 0);
    for (const char* file : {"SALES.csv", "elsewhere/SALES.INX.JOURNAL"})
      EXPECT_EQ(runLine(with(c.words(d.sales()), {"-o", d.path(file)})).status, 0) << c.name << ": " << file;
  }
}

}  // namespace
}  // namespace tablorix::testing
