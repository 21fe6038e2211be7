#include "dbfiles/record_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "control/program.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<FieldSpec> kFields = {{"LASTNAME", 20}, {"CITY", 15}};

// A program with the two fields of 20 and 15 characters (records of 36) and SALES.DTA open.
void openSalesData(Harness& h, const std::string& data) {
  h.writeFile("SALES.HDR", headerFile(kFields));
  h.writeFile("SALES.INX", endMarker(8));
  h.writeFile("SALES.DTA", data);
  loadSales(h);
  openDataFile(h.program, salesName(h));
}

std::string twoRecords() { return dataRecord(kFields, {"Smith", "Boston"}) + dataRecord(kFields, {"Jones", "Denver"}); }

std::string text(const Program& p, int i) { return p.browse.workingTexts[static_cast<size_t>(i)]; }

TEST(DataFile, RecordsAreAddressedByNumber) {
  Harness h;
  // 100 bytes: two whole records and 28 bytes of a third.
  const std::string third = std::string(28, 'z');
  openSalesData(h, twoRecords() + third);
  readRecord(h.program, 1);
  EXPECT_EQ(h.program.record.text, dataRecord(kFields, {"Smith", "Boston"}));
  readRecord(h.program, 2);
  EXPECT_EQ(h.program.record.text, dataRecord(kFields, {"Jones", "Denver"}));
  readRecord(h.program, 3);
  EXPECT_EQ(h.program.record.text, third + std::string(8, '\0'));
  readRecord(h.program, 9);
  EXPECT_EQ(h.program.record.text, std::string(36, '\0'));
}

TEST(DataFile, AMissingDataFileIsCreatedEmpty) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile(kFields));
  h.writeFile("SALES.INX", endMarker(8));
  loadSales(h);
  openDataFile(h.program, salesName(h));
  EXPECT_TRUE(h.fileExists("SALES.DTA"));
  EXPECT_EQ(h.readFile("SALES.DTA"), "");
  readRecord(h.program, 1);
  EXPECT_EQ(h.program.record.text, std::string(36, '\0'));
}

TEST(DataFile, WritingJustifiesIntoTheImageAndSyncs) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"Brown", "Brown" + std::string(31, ' ')},
      {std::string(40, 'x'), std::string(36, 'x')},
      {dataRecord(kFields, {"Brown", "Austin"}).substr(0, 35), dataRecord(kFields, {"Brown", "Austin"})},
  };
  for (const auto& c : cases) {
    Harness h;
    openSalesData(h, twoRecords());
    FaultPlan counter;
    h.program.record.file.faults = &counter;
    writeRecord(h.program, 2, c.text);
    EXPECT_EQ(h.program.record.text, c.stored) << c.text;
    EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords().substr(0, 36) + c.stored) << c.text;
    EXPECT_EQ(counter.syncs, 1) << c.text;
  }
}

TEST(DataFile, TheDeletedFillIsARecordOfSlashes) {
  Harness h;
  openSalesData(h, twoRecords());
  writeDeletedRecord(h.program, 1);
  EXPECT_EQ(h.program.record.text, std::string(36, '/'));
  EXPECT_EQ(h.readFile("SALES.DTA"), std::string(36, '/') + twoRecords().substr(36));
}

TEST(DataFile, RecordsPastTheEndLeaveThoseBetweenReadingAsCodeZero) {
  Harness h;
  openSalesData(h, twoRecords());
  writeRecord(h.program, 5, "Late");
  const std::string data = h.readFile("SALES.DTA");
  ASSERT_EQ(data.size(), 5u * 36);
  EXPECT_EQ(data.substr(0, 72), twoRecords());
  EXPECT_EQ(data.substr(72, 72), std::string(72, '\0'));
  EXPECT_EQ(data.substr(144), "Late" + std::string(32, ' '));
}

TEST(DataFile, RecordNumbersBelowOneEndInTheErrorReport) {
  Harness h;
  openSalesData(h, twoRecords());
  for (int n : {0, -1, -32768}) {
    EXPECT_EQ(failureOf([&] { readRecord(h.program, n); }),
              std::pair(failure_code::BadRecordNumber, site::DataRecordNumber))
        << n;
    EXPECT_EQ(failureOf([&] { writeRecord(h.program, n, "x"); }),
              std::pair(failure_code::BadRecordNumber, site::DataRecordNumber))
        << n;
  }
  EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords());
}

TEST(DataFile, ADataFileThatCannotBeOpenedEndsInTheErrorReport) {
  for (const SpoiledFile& c : spoiledFiles()) {
    Harness h;
    h.writeFile("SALES.HDR", headerFile(kFields));
    h.writeFile("SALES.INX", endMarker(8));
    h.writeFile("SALES.DTA", twoRecords());
    loadSales(h);
    c.spoil(h.dir.path / "SALES.DTA");
    ObeyFilePermissions obey;
    EXPECT_EQ(failureOf([&] { openDataFile(h.program, salesName(h)); }), std::pair(c.code, site::DataOpen)) << c.what;
    if (c.code != EISDIR) {
      chmod((h.dir.path / "SALES.DTA").c_str(), 0644);
      EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords()) << c.what;
    }
  }
}

TEST(DataFile, AFileSizeLimitEndsInTheErrorReportWithTheFileUnchanged) {
  // At the limit no byte of the record fits; half a record past it, the part written is taken
  // back.
  for (const long limit : {72L, 90L}) {
    Harness h;
    openSalesData(h, twoRecords());
    std::pair<int, int> appended, overwritten;
    {
      FileSizeLimit fileSizeLimit(limit);
      appended = failureOf([&] { writeRecord(h.program, 3, "Brown"); });
      overwritten = failureOf([&] { writeRecord(h.program, 1, "Adams"); });
    }
    EXPECT_EQ(appended, std::pair(EFBIG, site::DataWrite)) << limit;
    EXPECT_EQ(overwritten, std::pair(0, 0)) << limit;  // a record inside the file is written
    EXPECT_EQ(h.readFile("SALES.DTA"), dataRecord(kFields, {"Adams"}) + twoRecords().substr(36)) << limit;
  }
}

TEST(DataFile, AFailingWriteOrSyncEndsInTheErrorReport) {
  struct Case {
    FaultPlan plan;
    std::pair<int, int> failure;
  };
  const std::vector<Case> cases = {
      {{1, 0, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::DataWrite}},
      {{1, 20, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::DataWrite}},
      {{0, 0, FaultPlan::Outcome::Fails, 1, EIO}, {EIO, site::DataSync}},
  };
  for (const auto& c : cases) {
    Harness h;
    openSalesData(h, twoRecords());
    FaultPlan plan = c.plan;
    h.program.record.file.faults = &plan;
    EXPECT_EQ(failureOf([&] { writeRecord(h.program, 3, "Brown"); }), c.failure);
    if (c.plan.write != 0) {
      EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords());
    }
  }
}

TEST(DataFile, AShortWriteGoesOnWithTheRest) {
  Harness h;
  openSalesData(h, twoRecords());
  FaultPlan shortWrite{1, 5, FaultPlan::Outcome::ShortCount};
  h.program.record.file.faults = &shortWrite;
  writeRecord(h.program, 3, "Brown");
  EXPECT_EQ(shortWrite.writes, 2);
  EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords() + "Brown" + std::string(31, ' '));
}

TEST(DataFile, AFileThatShrinksWhileOpenReadsAsCodeZero) {
  Harness h;
  openSalesData(h, twoRecords());
  fs::resize_file(h.dir.path / "SALES.DTA", 40);
  readRecord(h.program, 2);
  EXPECT_EQ(h.program.record.text, twoRecords().substr(36, 4) + std::string(32, '\0'));
  writeRecord(h.program, 2, "Jones");
  EXPECT_EQ(h.readFile("SALES.DTA"), twoRecords().substr(0, 36) + "Jones" + std::string(31, ' '));
}

void setTexts(Program& p, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) p.browse.workingTexts[i + 1] = texts[i];
}

TEST(RecordImage, SplitGivesEachFieldExactlyItsWidth) {
  Harness h;
  openSalesData(h, twoRecords());
  readRecord(h.program, 1);
  splitRecord(h.program);
  EXPECT_EQ(text(h.program, 1), leftJustify("Smith", 20));
  EXPECT_EQ(text(h.program, 2), leftJustify("Boston", 15));
}

TEST(RecordImage, SplitAndJoinKeepCodeZeroCharacters) {
  Harness h;
  std::string record = std::string("Sm\0th", 5) + std::string(15, '\0') + std::string("Bo\0", 3) + std::string(12, ' ') + " ";
  openSalesData(h, record);
  readRecord(h.program, 1);
  splitRecord(h.program);
  EXPECT_EQ(text(h.program, 1), record.substr(0, 20));
  EXPECT_EQ(text(h.program, 2), record.substr(20, 15));
  EXPECT_EQ(joinFields(h.program), record.substr(0, 35));
  writeRecord(h.program, 1, joinFields(h.program));
  EXPECT_EQ(h.readFile("SALES.DTA"), record);
}

TEST(RecordImage, SplittingARecordPastTheEndPadsWithBlanks) {
  Harness h;
  openSalesData(h, "");
  h.program.record.text = "Smi";  // an image shorter than the record
  splitRecord(h.program);
  EXPECT_EQ(text(h.program, 1), leftJustify("Smi", 20));
  EXPECT_EQ(text(h.program, 2), std::string(15, ' '));
}

TEST(RecordImage, JoinCutsAndPadsToTheFieldWidths) {
  Harness h;
  openSalesData(h, "");
  const std::string exact = dataRecord(kFields, {"Smith", "Boston"}).substr(0, 35);
  setTexts(h.program, {leftJustify("Smith", 65), leftJustify("Boston", 65)});
  EXPECT_EQ(joinFields(h.program), exact);
  setTexts(h.program, {"Smith", "Boston"});
  EXPECT_EQ(joinFields(h.program), exact);
  setTexts(h.program, {std::string(30, 'a'), ""});
  EXPECT_EQ(joinFields(h.program), std::string(20, 'a') + std::string(15, ' '));
}

TEST(RecordImage, AFieldOfWidthZeroHasAnEmptyText) {
  Harness h;
  h.writeFile("SALES.HDR", "A\r\n3\r\nNOTE\r\n0\r\nB\r\n2\r\n");
  h.writeFile("SALES.INX", endMarker(10));
  h.writeFile("SALES.DTA", "abcde ");
  loadSales(h);
  openDataFile(h.program, salesName(h));
  readRecord(h.program, 1);
  splitRecord(h.program);
  EXPECT_EQ(text(h.program, 1), "abc");
  EXPECT_EQ(text(h.program, 2), "");
  EXPECT_EQ(text(h.program, 3), "de");
  h.program.browse.workingTexts[2] = "ignored";
  EXPECT_EQ(joinFields(h.program), "abcde");
}

TEST(RecordImage, ARecordWhoseFirstTextBeginsWithSlashIsStoredAsDeleted) {
  Harness h;
  openSalesData(h, twoRecords());
  setTexts(h.program, {"/Smith", "Boston"});
  writeRecord(h.program, 1, joinFields(h.program));
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 1), "/");
}

}  // namespace
}  // namespace tablorix::testing
