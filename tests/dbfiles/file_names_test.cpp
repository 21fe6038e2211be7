#include "dbfiles/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/text.h"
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
  EXPECT_EQ(resolveDatabaseFile(exact), exact);
}

TEST(FileNames, EachPartOfThePathMatchesRegardlessOfCase) {
  TempDir d;
  touch(d.path / "Data" / "sales.hdr");
  EXPECT_EQ(resolveDatabaseFile((d.path / "DATA" / "SALES.HDR").string()), (d.path / "Data" / "sales.hdr").string());
  EXPECT_EQ(databaseFile((d.path / "DATA" / "SALES").string(), ".HDR"), (d.path / "Data" / "sales.hdr").string());
  // The whole path as the program's upper-casing leaves it.
  const std::string upper = upperCasedLetters((d.path / "data" / "sales.hdr").string());
  EXPECT_EQ(resolveDatabaseFile(upper), (d.path / "Data" / "sales.hdr").string());
}

TEST(FileNames, ANameThatDoesNotExistKeepsTheProgramsSpelling) {
  TempDir d;
  fs::create_directory(d.path / "data");
  EXPECT_EQ(resolveDatabaseFile((d.path / "DATA" / "SALES.INX").string()), (d.path / "data" / "SALES.INX").string());
  EXPECT_EQ(resolveDatabaseFile((d.path / "NONE" / "SALES.INX").string()), (d.path / "NONE" / "SALES.INX").string());
  EXPECT_EQ(resolveDatabaseFile("NO-SUCH-DATABASE.HDR"), "NO-SUCH-DATABASE.HDR");
  EXPECT_EQ(resolveDatabaseFile(""), "");
}

TEST(FileNames, OfSeveralMatchesTheFirstInByteOrderIsTaken) {
  TempDir d;
  touch(d.path / "sales.HDR");
  touch(d.path / "Sales.hdr");
  touch(d.path / "saLES.hdr");
  EXPECT_EQ(resolveDatabaseFile((d.path / "SALES.HDR").string()), (d.path / "Sales.hdr").string());
}

TEST(FileNames, ARelativeNameIsLookedForInTheCurrentDirectory) {
  TempDir d;
  touch(d.path / "sales.dta");
  const fs::path previous = fs::current_path();
  fs::current_path(d.path);
  const std::string resolved = resolveDatabaseFile("SALES.DTA");
  const std::string missing = resolveDatabaseFile("SALES.INX");
  fs::current_path(previous);
  EXPECT_EQ(resolved, "sales.dta");
  EXPECT_EQ(missing, "SALES.INX");
}

TEST(FileNames, OnlyLettersA_ZMatchTheirOtherCase) {
  TempDir d;
  touch(d.path / "caf\xe9.hdr");
  // Code 233 is no letter to the matching; the upper-casing rule's code 201 does not find it.
  const std::string name = (d.path / "CAF\xc9.HDR").string();
  EXPECT_EQ(resolveDatabaseFile(name), name);
}

}  // namespace
}  // namespace tablorix::testing
