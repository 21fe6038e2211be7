// --backup[=CONTROL], --suffix and VERSION_CONTROL: how sort, repair and pack keep the old files,
// as GNU cp, mv and ln take them; numbered without them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/backup_control.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// VERSION_CONTROL as a case asks, and as it was again at the end.
struct VersionControl {
  std::optional<std::string> before;
  explicit VersionControl(const char* value) {
    if (const char* v = getenv("VERSION_CONTROL")) before = v;
    if (value != nullptr) setenv("VERSION_CONTROL", value, 1);
    else unsetenv("VERSION_CONTROL");
  }
  ~VersionControl() {
    if (before) setenv("VERSION_CONTROL", before->c_str(), 1);
    else unsetenv("VERSION_CONTROL");
  }
};

// Two sorts in turn, each changing the order: the backups they leave beside SALES.INX, and that
// each keeps the index as it stood before it.
TEST(CommandBackups, SortKeepsTheOldIndexAsTheControlAsks) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* versionControl;
    std::vector<std::string> backups;  // after the first sort, then the second: the files beside SALES.INX
    std::vector<std::string> keptBy;   // of each sort, the file that holds the index it found
  } cases[] = {
      {"numbered by default", {}, nullptr, {"SALES.INX.~1~", "SALES.INX.~2~"}, {"SALES.INX.~1~", "SALES.INX.~2~"}},
      {"numbered", {"--backup=t"}, "simple", {"SALES.INX.~1~", "SALES.INX.~2~"}, {"SALES.INX.~1~", "SALES.INX.~2~"}},
      {"simple: the second replaces the first", {"--backup=simple"}, nullptr, {"SALES.INX~"}, {"SALES.INX~", "SALES.INX~"}},
      {"simple with a suffix", {"--backup=never", "--suffix=.orig"}, nullptr, {"SALES.INX.orig"},
       {"SALES.INX.orig", "SALES.INX.orig"}},
      {"simple from VERSION_CONTROL", {}, "simple", {"SALES.INX~"}, {"SALES.INX~", "SALES.INX~"}},
      {"--backup alone takes VERSION_CONTROL", {"--backup"}, "never", {"SALES.INX~"}, {"SALES.INX~", "SALES.INX~"}},
      {"existing: simple while there is no numbered one", {"--backup=existing"}, nullptr, {"SALES.INX~"},
       {"SALES.INX~", "SALES.INX~"}},
      {"none", {"--backup=none"}, nullptr, {}, {"", ""}},
      {"none from VERSION_CONTROL", {}, "off", {}, {"", ""}},
  };
  for (const auto& c : cases) {
    const VersionControl variable(c.versionControl);
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    std::vector<std::string> found;
    for (const char* key : {"LASTNAME", "CITY"}) {
      const std::string before = d.read("SALES.INX");
      std::vector<std::string> words = {"--sort", d.sales(), key, "-v"};
      words.insert(words.end(), c.options.begin(), c.options.end());
      const Ran r = runLine(words);
      ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
      const std::string kept = c.keptBy[found.size()];
      found.push_back(kept);
      if (kept.empty()) {
        EXPECT_NE(r.err.find("no backup of the old index kept"), std::string::npos) << c.name << ": " << r.err;
      } else {
        EXPECT_EQ(d.read(kept), before) << c.name << ": " << key;
        EXPECT_NE(r.err.find("the old index is " + d.path(kept)), std::string::npos) << c.name << ": " << r.err;
      }
    }
    std::vector<std::string> expected = {"SALES.DTA", "SALES.HDR", "SALES.INX"};
    expected.insert(expected.end(), c.backups.begin(), c.backups.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(d.names(), expected) << c.name;
  }
}

// existing: numbered where numbered backups are there already.
TEST(CommandBackups, ExistingIsNumberedBesideNumberedOnes) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  ASSERT_EQ(runLine({"--sort", d.sales(), "CITY"}).status, 0);
  ASSERT_EQ(runLine({"--sort", d.sales(), "LASTNAME", "--backup=nil"}).status, 0);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX", "SALES.INX.~1~", "SALES.INX.~2~"}));
}

// A pack keeps both old files so: the data file and the index, each as it stood.
TEST(CommandBackups, PackAndRepairKeepTheirOldFilesSo) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Adams", "Akron"}}}));
  const std::string data = d.read("SALES.DTA"), index = d.read("SALES.INX");
  const Ran packed = runLine({"--pack", d.sales(), "--backup=simple", "--suffix=.before"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(d.read("SALES.DTA.before"), data);
  EXPECT_EQ(d.read("SALES.INX.before"), index);
  EXPECT_NE(packed.out.find("the old data file is " + d.path("SALES.DTA.before") + " and the old index " +
                            d.path("SALES.INX.before")),
            std::string::npos)
      << packed.out;
  d.write("SALES.INX", "\\");  // an index that names no record: repair mends it
  const Ran repaired = runLine({"--repair", d.sales(), "--backup=none"});
  ASSERT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.DTA.before", "SALES.HDR", "SALES.INX",
                                                  "SALES.INX.before"}));
}

// An unknown CONTROL, a VERSION_CONTROL that names none and a suffix that would name another of
// the program's files are wrong command lines, naming the value; nothing is written.
TEST(CommandBackups, BadControlsAndSuffixesAreUsageErrors) {
  const struct {
    std::vector<std::string> words;
    const char* versionControl;
    std::string message;
  } cases[] = {
      {{"--sort", "sales", "CITY", "--backup=bogus"}, nullptr,
       "invalid argument 'bogus' for '--backup': not a backup control (none, off, numbered, t, existing, nil, simple, "
       "never)"},
      {{"--pack", "sales", "--backup=n"}, nullptr,
       "invalid argument 'n' for '--backup': not a backup control (none, off, numbered, t, existing, nil, simple, "
       "never)"},
      {{"--repair", "sales"}, "bogus",
       "invalid value 'bogus' of VERSION_CONTROL: not a backup control (none, off, numbered, t, existing, nil, "
       "simple, never)"},
      {{"--repair", "sales", "--suffix="}, nullptr, "invalid argument '' for '--suffix': an empty suffix would name the file itself"},
      {{"--repair", "sales", "--suffix=/tmp/x"}, nullptr, "invalid argument '/tmp/x' for '--suffix': a suffix has no '/'"},
      {{"--repair", "sales", "--suffix=.~7~"}, nullptr,
       "invalid argument '.~7~' for '--suffix': names like the program's own files (.~...)"},
      {{"--repair", "sales", "--suffix=.Journal"}, nullptr,
       "invalid argument '.Journal' for '--suffix': names like the program's own files (.journal...)"},
      {{"--import", "sales", "new.csv", "--update"}, "bogus",
       "invalid value 'bogus' of VERSION_CONTROL: not a backup control (none, off, numbered, t, existing, nil, "
       "simple, never)"},
      {{"--import", "sales", "new.csv", "--backup=none"}, nullptr, "--backup goes with --import only after --update"},
      {{"--import", "sales", "new.csv", "--suffix=.old"}, nullptr, "--suffix goes with --import only after --update"},
      {{"--export", "sales", "--backup=simple"},
       nullptr,
       "--backup goes only with --import or --sort or --delete or --dedupe or --restructure or --repair or --pack"},
  };
  for (const auto& c : cases) {
    const VersionControl variable(c.versionControl);
    try {
      parseCommandLine(c.words);
      ADD_FAILURE() << c.message << ": taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
  const VersionControl bogus("bogus");
  EXPECT_NO_THROW(parseCommandLine({"--repair", "sales", "--backup=numbered"})) << "the option before the variable";
  EXPECT_NO_THROW(parseCommandLine({"--export", "sales"})) << "read only where a backup is kept";
  EXPECT_NO_THROW(parseCommandLine({"--import", "sales", "new.csv"})) << "rows added replace no file";
}

// Filing the backup made: a failure leaves it as it was made.
TEST(CommandBackups, ABackupThatCannotBeFiledStaysAsMade) {
  FileDir d;
  d.write("SALES.INX.~1~", "old");
  d.write("SALES.INX~", "older");
  FaultPlan calls = FaultPlan::failingCall(FaultPlan::Call::Rename, 1, EIO);
  EXPECT_EQ(failureOf([&] { fileBackup(d.path("SALES.INX.~1~"), {BackupMode::Simple, "~"}, FileRole::Index, calls); }).first,
            EIO);
  EXPECT_EQ(d.read("SALES.INX.~1~"), "old");
  EXPECT_EQ(d.read("SALES.INX~"), "older");
  EXPECT_EQ(fileBackup(d.path("SALES.INX.~1~"), {BackupMode::Simple, "~"}, FileRole::Index, systemFileCalls()),
            d.path("SALES.INX~"));
  EXPECT_EQ(d.read("SALES.INX~"), "old");
  EXPECT_FALSE(d.exists("SALES.INX.~1~"));
}

}  // namespace
}  // namespace tablorix::testing
