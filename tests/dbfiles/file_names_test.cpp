#include "dbfiles/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/text.h"
#include "dbfiles/unit_support.h"
#include "harness/fixtures.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(FileNames, AnExactNameIsTakenAsItIs) {
  TempDir d;
  touch(d.path / "SALES.HDR");
  touch(d.path / "sales.hdr");
  const std::string exact = (d.path / "SALES.HDR").string();
  EXPECT_EQ(resolveDatabaseFile(exact, site::DataOpen, systemFileCalls()), exact);
}

TEST(FileNames, EachPartOfThePathMatchesRegardlessOfCase) {
  TempDir d;
  touch(d.path / "Data" / "sales.hdr");
  EXPECT_EQ(resolveDatabaseFile((d.path / "DATA" / "SALES.HDR").string(), site::DataOpen, systemFileCalls()),
            (d.path / "Data" / "sales.hdr").string());
  EXPECT_EQ(databaseFile((d.path / "DATA" / "SALES").string(), ".HDR", systemFileCalls()), (d.path / "Data" / "sales.hdr").string());
  // The whole path as the program's upper-casing leaves it.
  const std::string upper = upperCasedLetters((d.path / "data" / "sales.hdr").string());
  EXPECT_EQ(resolveDatabaseFile(upper, site::DataOpen, systemFileCalls()), (d.path / "Data" / "sales.hdr").string());
}

TEST(FileNames, ANameThatDoesNotExistKeepsTheProgramsSpelling) {
  TempDir d;
  fs::create_directory(d.path / "data");
  EXPECT_EQ(resolveDatabaseFile((d.path / "DATA" / "SALES.INX").string(), site::DataOpen, systemFileCalls()),
            (d.path / "data" / "SALES.INX").string());
  EXPECT_EQ(resolveDatabaseFile((d.path / "NONE" / "SALES.INX").string(), site::DataOpen, systemFileCalls()),
            (d.path / "NONE" / "SALES.INX").string());
  EXPECT_EQ(resolveDatabaseFile("NO-SUCH-DATABASE.HDR", site::DataOpen, systemFileCalls()), "NO-SUCH-DATABASE.HDR");
  EXPECT_EQ(resolveDatabaseFile("", site::DataOpen, systemFileCalls()), "");
}

TEST(FileNames, OfSeveralMatchesTheFirstInByteOrderIsTaken) {
  TempDir d;
  touch(d.path / "sales.HDR");
  touch(d.path / "Sales.hdr");
  touch(d.path / "saLES.hdr");
  EXPECT_EQ(resolveDatabaseFile((d.path / "SALES.HDR").string(), site::DataOpen, systemFileCalls()), (d.path / "Sales.hdr").string());
}

TEST(FileNames, ARelativeNameIsLookedForInTheCurrentDirectory) {
  TempDir d;
  touch(d.path / "sales.dta");
  const fs::path previous = fs::current_path();
  fs::current_path(d.path);
  const std::string resolved = resolveDatabaseFile("SALES.DTA", site::DataOpen, systemFileCalls());
  const std::string missing = resolveDatabaseFile("SALES.INX", site::DataOpen, systemFileCalls());
  fs::current_path(previous);
  EXPECT_EQ(resolved, "sales.dta");
  EXPECT_EQ(missing, "SALES.INX");
}

TEST(FileNames, OnlyLettersA_ZMatchTheirOtherCase) {
  TempDir d;
  touch(d.path / "caf\xe9.hdr");
  // Code 233 is no letter to the matching; the upper-casing rule's code 201 does not find it.
  const std::string name = (d.path / "CAF\xc9.HDR").string();
  EXPECT_EQ(resolveDatabaseFile(name, site::DataOpen, systemFileCalls()), name);
}

TEST(FileNames, ATrailingExtensionInAnyCaseIsTakenOffTheName) {
  const struct {
    const char* given;
    const char* name;
  } cases[] = {
      {"SALES.HDR", "SALES"}, {"sales.inx", "sales"}, {"../data/Sales.Dta", "../data/Sales"},
      {"SALES", "SALES"},     {"SALES.TXT", "SALES.TXT"}, {"A.HDR.HDR", "A.HDR"},
      {".HDR", ".HDR"},       {"data/.hdr", "data/.hdr"}, {"SALESHDR", "SALESHDR"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutFileExtension(c.given), c.name) << c.given;
}

// A file that is not there yet is named as the files beside it are: in their directory, with
// their letters' case.
TEST(FileNames, AFileToMakeIsNamedAsTheDatabasesOtherFiles) {
  const struct {
    std::vector<const char*> onDisk;
    const char* extension;
    const char* expected;
  } cases[] = {
      {{"ADDRESS.HDR", "ADDRESS.DTA"}, ".INX", "ADDRESS.INX"},
      {{"address.hdr"}, ".INX", "address.inx"},
      {{"Address.Dta"}, ".HDR", "Address.Hdr"},
      {{"ADDRESS.HDR", "ADDRESS.INX"}, ".DTA", "ADDRESS.DTA"},
      {{}, ".INX", "address.INX"},  // nothing beside it: the name as given
  };
  for (const auto& c : cases) {
    TempDir d;
    for (const char* f : c.onDisk) touch(d.path / f);
    EXPECT_EQ(databaseFile((d.path / "address").string(), c.extension, systemFileCalls()), (d.path / c.expected).string()) << c.expected;
  }
  TempDir d;
  touch(d.path / "Data" / "address.dta");
  const DatabaseFileNames names = databaseFileNames((d.path / "DATA" / "ADDRESS").string(), systemFileCalls());
  EXPECT_EQ(names.header, (d.path / "Data" / "address.hdr").string());
  EXPECT_EQ(names.index, (d.path / "Data" / "address.inx").string());
  EXPECT_EQ(names.data, (d.path / "Data" / "address.dta").string());
}

// In a directory others may write to, another user's file under the name in other letters is
// refused rather than written: the name meant may not be there yet. The user's own, root's, and
// those of the directory's owner are taken.
TEST(FileNames, AMatchOnlyInAnotherCaseOwnedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to another user";
  TempDir d;
  chmod(d.path.c_str(), 01777);
  touch(d.path / "db.dta");
  chown((d.path / "db.dta").c_str(), 1000, 1000);
  EXPECT_EQ(failureOf([&] { resolveDatabaseFile((d.path / "DB.DTA").string(), site::DataOpen, systemFileCalls()); }),
            failedAt(failure_code::ForeignCaseMatch, site::DataOpen));
  EXPECT_EQ(failureOf([&] { databaseFile((d.path / "DB").string(), ".DTA", systemFileCalls()); }),
            failedAt(failure_code::ForeignCaseMatch, site::DataOpen));
  // Named exactly, it is the file asked for.
  EXPECT_EQ(resolveDatabaseFile((d.path / "db.dta").string(), site::DataOpen, systemFileCalls()), (d.path / "db.dta").string());
  // In that user's own directory the file is that user's to give.
  fs::create_directory(d.path / "theirs");
  chown((d.path / "theirs").c_str(), 1000, 1000);
  touch(d.path / "theirs" / "db.dta");
  chown((d.path / "theirs" / "db.dta").c_str(), 1000, 1000);
  EXPECT_EQ(resolveDatabaseFile((d.path / "theirs" / "DB.DTA").string(), site::DataOpen, systemFileCalls()),
            (d.path / "theirs" / "db.dta").string());
  // A directory on the way is held to the same rule.
  fs::create_directory(d.path / "planted");
  chown((d.path / "planted").c_str(), 1000, 1000);
  EXPECT_EQ(failureOf([&] { resolveDatabaseFile((d.path / "PLANTED" / "DB.HDR").string(), site::HeaderOpen, systemFileCalls()); }),
            failedAt(failure_code::ForeignCaseMatch, site::HeaderOpen));
}

}  // namespace
}  // namespace tablorix::testing
