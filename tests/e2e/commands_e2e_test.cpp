// The database commands run as the built program, on a copy of the sample database, with
// standard input from /dev/null and standard output and error into pipes: no terminal at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/tmux_pane.h"

namespace tablorix::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples";

struct SampleCopy {
  testing::TempDir dir;
  SampleCopy() {
    for (const char* f : {"ADDRESS.HDR", "ADDRESS.INX", "ADDRESS.DTA"}) fs::copy_file(kExamples / f, dir.path / f);
  }
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir.path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir.path / name, std::ios::binary) << bytes;
  }
  // The program with the arguments; or, when the first is "sh", the shell, which starts it.
  CommandResult run(std::vector<std::string> args) const {
    if (args.front() != "sh") args.insert(args.begin(), TABLORIX_PROGRAM);
    return runCommand(args);
  }
};

// Until the program takes the commands on its command line, it refuses to start without a
// terminal whatever it is given.
bool commandsTaken(const SampleCopy& s) {
  return s.run({"--check", s.path("ADDRESS")}).status != 3;
}

TEST(Commands, EachRunsWithoutATerminalOnTheSampleDatabase) {
  const SampleCopy s;
  if (!commandsTaken(s)) GTEST_SKIP() << "the program does not take the database commands yet";
  const std::string name = s.path("ADDRESS");

  const CommandResult check = s.run({"--check", name});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, name + ": ok; 36 entries (35 live, 1 deleted), 36 data records\n");
  EXPECT_EQ(check.err, "");

  const CommandResult csv = s.run({"--export", name});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")), "LASTNAME,FIRSTNAME,STREET,CITY,STATE,ZIP,PHONE");
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 36);  // the header row and the live records
  for (const char* format : {"--export=tsv", "--export=json", "--export=jsonl"}) {
    const CommandResult r = s.run({format, "--with-deleted", name});
    EXPECT_EQ(r.status, 0) << format << r.err;
    EXPECT_NE(r.out.find("Abernathy"), std::string::npos) << format;
  }

  // The export imported into a new database with the same fields gives the files that pack
  // makes of the sample.
  s.write("address.csv", csv.out);
  const CommandResult create = s.run({"--create", s.path("copy"), "LASTNAME:15", "FIRSTNAME:12", "STREET:24",
                                      "CITY:14", "STATE:2", "ZIP:5", "PHONE:12"});
  EXPECT_EQ(create.status, 0) << create.err;
  EXPECT_EQ(s.read("COPY.HDR"), s.read("ADDRESS.HDR"));
  const CommandResult import = s.run({"--import", s.path("COPY"), s.path("address.csv")});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out + import.err, "");

  const CommandResult again = s.run({"--create", s.path("COPY"), "A:1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "tablorix: " + s.path("COPY.HDR") + ": exists already; --create makes only new databases\n");

  // The sample is sound: repair leaves it as it is. Pack writes the records in index order.
  const std::string index = s.read("ADDRESS.INX");
  const CommandResult repair = s.run({"--repair", name});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(repair.out, name + ": nothing to repair: every record has one entry, which agrees with it; no file written\n");
  EXPECT_EQ(s.read("ADDRESS.INX"), index);
  EXPECT_FALSE(fs::exists(s.path("ADDRESS.INX.~1~")));
  const CommandResult pack = s.run({"--pack", name});
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(s.read("ADDRESS.INX.~1~"), index);
  EXPECT_EQ(s.run({"--export", name}).out, csv.out);
  EXPECT_EQ(s.read("COPY.DTA"), s.read("ADDRESS.DTA"));
  EXPECT_EQ(s.read("COPY.INX"), s.read("ADDRESS.INX"));
}

TEST(Commands, ABadImportNamesItsLineAndChangesNothing) {
  const SampleCopy s;
  if (!commandsTaken(s)) GTEST_SKIP() << "the program does not take the database commands yet";
  s.write("bad.csv", "LASTNAME,CITY\nOk,Rome\nToo Long For The Field,Rome\n");
  const std::string index = s.read("ADDRESS.INX"), data = s.read("ADDRESS.DTA");
  const CommandResult r = s.run({"--import", s.path("ADDRESS"), s.path("bad.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tablorix: " + s.path("bad.csv") + ":3: column 1 (LASTNAME): a value of 22 characters; the field holds 15\n");
  EXPECT_EQ(s.read("ADDRESS.INX"), index);
  EXPECT_EQ(s.read("ADDRESS.DTA"), data);
  const CommandResult damaged = [&] {
    s.write("ADDRESS.INX", index.substr(0, 18) + index.substr(36));
    return s.run({"--check", s.path("ADDRESS")});
  }();
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("ADDRESS.DTA: record 2: named by no entry"), std::string::npos) << damaged.out;
}

// A command started with standard descriptors closed: they are opened on /dev/null first, so
// no database file becomes one of them and receives what the program says.
TEST(Commands, ClosedStandardDescriptorsNeverBecomeADatabaseFile) {
  const SampleCopy s;
  if (!commandsTaken(s)) GTEST_SKIP() << "the program does not take the database commands yet";
  const std::string index = s.read("ADDRESS.INX"), data = s.read("ADDRESS.DTA");
  s.write("bad.csv", "LASTNAME,TOWN\nOk,Rome\n");
  const CommandResult refused =
      s.run({"sh", "-c", "exec \"$0\" --import \"$1\" \"$2\" 2>&-", TABLORIX_PROGRAM, s.path("ADDRESS"), s.path("bad.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(s.read("ADDRESS.INX"), index);
  EXPECT_EQ(s.run({"--check", s.path("ADDRESS")}).status, 0);
  for (const char* closing : {">&- 2>&-", "<&- >&- 2>&-"}) {
    const CommandResult repaired =
        s.run({"sh", "-c", std::string("exec \"$0\" --repair \"$1\" ") + closing, TABLORIX_PROGRAM, s.path("ADDRESS")});
    EXPECT_EQ(repaired.status, 0) << closing;
    EXPECT_EQ(s.run({"--export", s.path("ADDRESS")}).status, 0) << closing;
  }
  EXPECT_EQ(s.read("ADDRESS.DTA"), data);
}

// Under a file-size limit the commands are not killed by SIGXFSZ: the write fails, the import
// is taken back whole, and the message says why.
TEST(Commands, AFileSizeLimitStopsAnImportWithNothingPartialLeft) {
  const SampleCopy s;
  if (!commandsTaken(s)) GTEST_SKIP() << "the program does not take the database commands yet";
  std::string rows = "LASTNAME,CITY\n";
  for (int i = 0; i < 200; ++i) rows += "Name" + std::to_string(i) + ",City\n";
  s.write("rows.csv", rows);
  const std::string index = s.read("ADDRESS.INX"), data = s.read("ADDRESS.DTA");
  // ulimit -f counts blocks of 512 bytes (dash) or 1024 (bash): 4 or 8 KiB, between the data
  // file's 3060 bytes and what the rows make of it.
  const CommandResult r = s.run({"sh", "-c", "ulimit -f 8 && exec \"$0\" --import \"$1\" \"$2\"", TABLORIX_PROGRAM,
                                 s.path("ADDRESS"), s.path("rows.csv")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tablorix: " + s.path("ADDRESS.DTA") + ": File too large\n");
  EXPECT_EQ(s.read("ADDRESS.INX"), index);
  EXPECT_EQ(s.read("ADDRESS.DTA"), data);
  EXPECT_FALSE(fs::exists(s.path("ADDRESS.INX.JOURNAL")));
  EXPECT_FALSE(fs::exists(s.path("ADDRESS.INX.JOURNAL")));
}

}  // namespace
}  // namespace tablorix::e2e
