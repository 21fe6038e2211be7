/*
 * Tests data file records as bytes on disk and as field texts. SalesData writes a header, index
 * and data file to a temporary directory, loads the database and opens its data file, so field
 * widths and record length come from the header. A record is the fields at their widths and one
 * closing blank: 20 + 15 + 1 = 36 bytes. Faults are put in after the load by replacing the file's
 * calls. Split fills working texts numbered from 1, and join gives them back without the closing
 * blank.
 */
#include "dbfiles/record_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// SALES with two fields of 20 and 15 characters (records of 36), loaded, and its data file open.
struct SalesData {
  FileDir d;
  LoadedDatabase l;
  explicit SalesData(const std::string& data, const std::string& header = headerFile(kSalesFields),
                     const std::string& index = endMarker(8)) {
    d.write("SALES.HDR", header);
    d.write("SALES.INX", index);
    d.write("SALES.DTA", data);
    // The order is fixed: the load needs the header and index on disk, and opening the data file
    // needs the record length from the load.
    load(l, d.sales());
    openDataFile(l.db);
  }
  RecordFile& file() { return l.db.dataFile; }
  const FieldTable& fields() const { return l.db.fields; }
};

std::string twoRecords() { return dataRecord(kSalesFields, {"Smith", "Boston"}) + dataRecord(kSalesFields, {"Jones", "Denver"}); }

WorkingTexts texts(const std::vector<std::string>& values) {
  WorkingTexts t;
  for (size_t i = 0; i < values.size(); ++i) t[i + 1] = values[i];
  return t;
}

TEST(DataFile, RecordsAreAddressedByNumber) {
  // 100 bytes: two whole records and 28 bytes of a third.
  const std::string third = std::string(28, 'z');
  SalesData s(twoRecords() + third);
  EXPECT_EQ(readDataRecord(s.file(), 1), dataRecord(kSalesFields, {"Smith", "Boston"}));
  EXPECT_EQ(readDataRecord(s.file(), 2), dataRecord(kSalesFields, {"Jones", "Denver"}));
  // Record 3 starts at byte 72: its 28 bytes are filled up with 8 zeros, while record 9, wholly
  // past the end, is all zeros.
  EXPECT_EQ(readDataRecord(s.file(), 3), third + std::string(8, '\0'));
  EXPECT_EQ(readDataRecord(s.file(), 9), std::string(36, '\0'));
}

TEST(DataFile, AMissingDataFileIsCreatedEmpty) {
  FileDir d;
  d.write("SALES.HDR", headerFile(kSalesFields));
  d.write("SALES.INX", endMarker(8));
  LoadedDatabase l;
  load(l, d.sales());
  openDataFile(l.db);
  EXPECT_TRUE(d.exists("SALES.DTA"));
  EXPECT_EQ(d.read("SALES.DTA"), "");
  EXPECT_EQ(readDataRecord(l.db.dataFile, 1), std::string(36, '\0'));
}

TEST(DataFile, WritingJustifiesTheRecordAndSyncs) {
  // The text given, and the 36 bytes that are both returned and stored: 5 characters get 31
  // blanks, 40 are cut to 36, and 35 joined ones get the closing blank.
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"Brown", "Brown" + std::string(31, ' ')},
      {std::string(40, 'x'), std::string(36, 'x')},
      {dataRecord(kSalesFields, {"Brown", "Austin"}).substr(0, 35), dataRecord(kSalesFields, {"Brown", "Austin"})},
  };
  for (const auto& c : cases) {
    SalesData s(twoRecords());
    FaultPlan counter;
    // Put in after the load, so it counts the calls of this one write, which must sync once.
    s.file().calls = &counter;
    EXPECT_EQ(writeDataRecord(s.file(), 2, c.text), c.stored) << c.text;
    EXPECT_EQ(s.d.read("SALES.DTA"), twoRecords().substr(0, 36) + c.stored) << c.text;
    EXPECT_EQ(counter.syncs, 1) << c.text;
  }
}

TEST(DataFile, TheDeletedFillIsARecordOfSlashes) {
  SalesData s(twoRecords());
  EXPECT_EQ(writeDeletedRecord(s.file(), 1), std::string(36, '/'));
  EXPECT_EQ(s.d.read("SALES.DTA"), std::string(36, '/') + twoRecords().substr(36));
}

TEST(DataFile, RecordsPastTheEndLeaveThoseBetweenReadingAsCodeZero) {
  SalesData s(twoRecords());
  // Record 5 starts at 4 * 36 = 144, so the file grows from 72 to 180 bytes and records 3 and 4
  // are a gap of zeros.
  writeDataRecord(s.file(), 5, "Late");
  const std::string data = s.d.read("SALES.DTA");
  ASSERT_EQ(data.size(), 5u * 36);
  EXPECT_EQ(data.substr(0, 72), twoRecords());
  EXPECT_EQ(data.substr(72, 72), std::string(72, '\0'));
  EXPECT_EQ(data.substr(144), "Late" + std::string(32, ' '));
}

TEST(DataFile, RecordNumbersBelowOneAreFailures) {
  SalesData s(twoRecords());
  for (int n : {0, -1, -32768}) {
    EXPECT_EQ(failureOf([&] { readDataRecord(s.file(), n); }),
              failedAt(failure_code::BadRecordNumber, site::DataRecordNumber))
        << n;
    EXPECT_EQ(failureOf([&] { writeDataRecord(s.file(), n, "x"); }),
              failedAt(failure_code::BadRecordNumber, site::DataRecordNumber))
        << n;
  }
  EXPECT_EQ(s.d.read("SALES.DTA"), twoRecords());
}

TEST(DataFile, ADataFileThatCannotBeOpenedIsAFailure) {
  for (const SpoiledFile& c : spoiledFiles()) {
    FileDir d;
    d.write("SALES.HDR", headerFile(kSalesFields));
    d.write("SALES.INX", endMarker(8));
    d.write("SALES.DTA", twoRecords());
    LoadedDatabase l;
    load(l, d.sales());
    // Spoiled only after the load, so that the failure comes from opening the data file.
    c.spoil(d.dir.path / "SALES.DTA");
    ObeyFilePermissions obey;
    EXPECT_EQ(failureOf([&] { openDataFile(l.db); }), failedAt(c.code, site::DataOpen)) << c.what;
    if (c.code != failure_code::NotARegularFile) {
      chmod(d.path("SALES.DTA").c_str(), 0644);
      EXPECT_EQ(d.read("SALES.DTA"), twoRecords()) << c.what;
    }
  }
}

TEST(DataFile, AFileSizeLimitIsAFailureWithTheFileUnchanged) {
  // At the limit no byte of the record fits; half a record past it, the part written is taken
  // back.
  for (const long limit : {72L, 90L}) {
    SalesData s(twoRecords());
    std::pair<int, FailureSite> appended, overwritten;
    {
      // The limit holds for the whole process, so it ends with this block, before results are
      // checked. Record 3 covers bytes 72 to 107: a limit of 90 lets 18 of them through, which
      // must be removed again.
      FileSizeLimit fileSizeLimit(limit);
      appended = failureOf([&] { writeDataRecord(s.file(), 3, "Brown"); });
      overwritten = failureOf([&] { writeDataRecord(s.file(), 1, "Adams"); });
    }
    EXPECT_EQ(appended, failedAt(EFBIG, site::DataWrite)) << limit;
    EXPECT_EQ(overwritten.first, 0) << limit;  // a record inside the file is written
    EXPECT_EQ(s.d.read("SALES.DTA"), dataRecord(kSalesFields, {"Adams"}) + twoRecords().substr(36)) << limit;
  }
}

TEST(DataFile, AFailingWriteOrSyncIsAFailure) {
  struct Case {
    FaultPlan plan;
    std::pair<int, FailureSite> failure;
  };
  const std::vector<Case> cases = {
      {{1, 0, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::DataWrite}},
      {{1, 20, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::DataWrite}},
      {{0, 0, FaultPlan::Outcome::Fails, 1, EIO}, {EIO, site::DataSync}},
  };
  for (const auto& c : cases) {
    SalesData s(twoRecords());
    // A copy, since the plan counts its calls and the cases are const.
    FaultPlan plan = c.plan;
    s.file().calls = &plan;
    EXPECT_EQ(failureOf([&] { writeDataRecord(s.file(), 3, "Brown"); }), c.failure);
    // Even 20 bytes already written are taken back when the write fails; after a failed sync the
    // contents are left unchecked.
    if (c.plan.write != 0) {
      EXPECT_EQ(s.d.read("SALES.DTA"), twoRecords());
    }
  }
}

TEST(DataFile, AShortWriteGoesOnWithTheRest) {
  SalesData s(twoRecords());
  // The first write stores 5 of 36 bytes; the second must go on at byte 77 with the other 31, not
  // start over.
  FaultPlan shortWrite{1, 5, FaultPlan::Outcome::ShortCount};
  s.file().calls = &shortWrite;
  writeDataRecord(s.file(), 3, "Brown");
  EXPECT_EQ(shortWrite.writes, 2);
  EXPECT_EQ(s.d.read("SALES.DTA"), twoRecords() + "Brown" + std::string(31, ' '));
}

TEST(DataFile, AFileThatShrinksWhileOpenReadsAsCodeZero) {
  SalesData s(twoRecords());
  // Cut to 40 bytes from outside, the file keeps 4 bytes of record 2, which starts at 36. The
  // write goes by record number and restores all 72 bytes.
  fs::resize_file(s.d.dir.path / "SALES.DTA", 40);
  EXPECT_EQ(readDataRecord(s.file(), 2), twoRecords().substr(36, 4) + std::string(32, '\0'));
  writeDataRecord(s.file(), 2, "Jones");
  EXPECT_EQ(s.d.read("SALES.DTA"), twoRecords().substr(0, 36) + "Jones" + std::string(31, ' '));
}

TEST(RecordImage, SplitGivesEachFieldExactlyItsWidth) {
  SalesData s(twoRecords());
  WorkingTexts t;
  splitRecord(s.fields(), readDataRecord(s.file(), 1), t);
  EXPECT_EQ(t[1], leftJustify("Smith", 20));
  EXPECT_EQ(t[2], leftJustify("Boston", 15));
}

TEST(RecordImage, SplitAndJoinKeepCodeZeroCharacters) {
  // Explicit lengths keep the zeros inside the literals: 5 + 15 + 3 + 12 + 1 = 36.
  std::string record = std::string("Sm\0th", 5) + std::string(15, '\0') + std::string("Bo\0", 3) + std::string(12, ' ') + " ";
  SalesData s(record);
  WorkingTexts t;
  splitRecord(s.fields(), readDataRecord(s.file(), 1), t);
  EXPECT_EQ(t[1], record.substr(0, 20));
  EXPECT_EQ(t[2], record.substr(20, 15));
  // Join gives 35 characters; the 36th, the closing blank, is added by the write.
  EXPECT_EQ(joinFields(s.fields(), t), record.substr(0, 35));
  writeDataRecord(s.file(), 1, joinFields(s.fields(), t));
  EXPECT_EQ(s.d.read("SALES.DTA"), record);
}

TEST(RecordImage, SplittingARecordPastTheEndPadsWithBlanks) {
  SalesData s("");
  WorkingTexts t;
  // Missing characters become blanks here, while a read past the end of the file gives zeros.
  splitRecord(s.fields(), "Smi", t);  // a record shorter than the record length
  EXPECT_EQ(t[1], leftJustify("Smi", 20));
  EXPECT_EQ(t[2], std::string(15, ' '));
}

TEST(RecordImage, JoinCutsAndPadsToTheFieldWidths) {
  SalesData s("");
  const std::string exact = dataRecord(kSalesFields, {"Smith", "Boston"}).substr(0, 35);
  EXPECT_EQ(joinFields(s.fields(), texts({leftJustify("Smith", 65), leftJustify("Boston", 65)})), exact);
  EXPECT_EQ(joinFields(s.fields(), texts({"Smith", "Boston"})), exact);
  EXPECT_EQ(joinFields(s.fields(), texts({std::string(30, 'a'), ""})), std::string(20, 'a') + std::string(15, ' '));
}

TEST(RecordImage, AFieldOfWidthZeroHasAnEmptyText) {
  // Widths 3, 0 and 2 with the closing blank make records of 6. NOTE takes no byte, so B follows A
  // directly and a text set for NOTE is dropped by the join.
  SalesData s("abcde ", "A\r\n3\r\nNOTE\r\n0\r\nB\r\n2\r\n", endMarker(10));
  WorkingTexts t;
  splitRecord(s.fields(), readDataRecord(s.file(), 1), t);
  EXPECT_EQ(t[1], "abc");
  EXPECT_EQ(t[2], "");
  EXPECT_EQ(t[3], "de");
  t[2] = "ignored";
  EXPECT_EQ(joinFields(s.fields(), t), "abcde");
}

TEST(RecordImage, ARecordWhoseFirstTextBeginsWithSlashIsStoredAsDeleted) {
  SalesData s(twoRecords());
  // The first field begins at byte 0, so its slash becomes the record's first byte, the same one
  // the deleted fill starts with; the write lets it through.
  writeDataRecord(s.file(), 1, joinFields(s.fields(), texts({"/Smith", "Boston"})));
  EXPECT_EQ(s.d.read("SALES.DTA").substr(0, 1), "/");
}

}  // namespace
}  // namespace tablorix::testing
