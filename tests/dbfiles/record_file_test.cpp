/*
 * Exercises files of fixed-length records: creation, access by record number, trailing end-of-file
 * marks, ownership of the descriptor and failing system calls. A file makes its system calls
 * through the FileCalls object given at opening, so a test passes systemFileCalls() for real
 * behaviour or a FaultPlan to count calls and make one misbehave. The file keeps using that
 * object, which must outlive it, and changing the plan later steers the next calls.
 */
#include "dbfiles/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

TEST(RecordFile, IsCreatedEmptyWithTheUsersPermissions) {
  TempDir d;
  // Mask 027 turns 0666 into 0640. It belongs to the whole process, so it is put back before a
  // check can end the test.
  const mode_t previous = umask(027);
  RecordFile f = openRecordFile((d.path / "NEW.DTA").string(), 10, FileRole::Data, systemFileCalls());
  umask(previous);
  struct stat st {};
  ASSERT_EQ(stat((d.path / "NEW.DTA").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_TRUE(isOpen(f));
  closeRecordFile(f);
  EXPECT_FALSE(isOpen(f));
}

TEST(RecordFile, ACreatedFileHasItsDirectoryEntrySynced) {
  TempDir d;
  FaultPlan counter;
  RecordFile f = openRecordFile((d.path / "NEW.INX").string(), 4, FileRole::Index, counter);
  // The one sync is that of the directory, without which a crash could lose the new name.
  EXPECT_EQ(counter.syncs, 1);
  f = openRecordFile((d.path / "NEW.INX").string(), 4, FileRole::Index, counter);
  EXPECT_EQ(counter.syncs, 1);  // an existing file is only opened

  FaultPlan failing{0, 0, FaultPlan::Outcome::Fails, 1, EIO};
  EXPECT_EQ(failureOf([&] { openRecordFile((d.path / "OTHER.DTA").string(), 4, FileRole::Data, failing); }),
            failedAt(EIO, site::DataSync));
}

TEST(RecordFile, ReadsPastTheEndAsCodeZeroAndWritesExtendTheFile) {
  TempDir d;
  RecordFile f = openRecordFile((d.path / "R").string(), 4, FileRole::Data, systemFileCalls());
  EXPECT_EQ(readRecordAt(f, 1), std::string(4, '\0'));
  // Record n starts at byte (n - 1) * 4: record 2 lands at 4 to 7, padded with blanks, and bytes 0
  // to 3 become a gap that reads as zeros.
  writeRecordAt(f, 2, "ab");
  EXPECT_EQ(fs::file_size(d.path / "R"), 8u);
  EXPECT_EQ(readRecordAt(f, 1), std::string(4, '\0'));
  EXPECT_EQ(readRecordAt(f, 2), "ab  ");
  writeRecordAt(f, 1, "wxyz-cut");
  EXPECT_EQ(readRecordsAt(f, 1, 3), "wxyzab  " + std::string(4, '\0'));
  writeRecordsAt(f, 3, "1234" "5678");
  EXPECT_EQ(readRecordsAt(f, 2, 3), "ab  12345678");
  // Filled with x to show that the whole buffer is overwritten: 4 bytes come from record 4, and
  // the 8 past the end turn to zeros.
  std::string buffer(12, 'x');
  readRecordsInto(f, 4, buffer);
  EXPECT_EQ(buffer, "5678" + std::string(8, '\0'));
}

// The end-of-file marks DOS programs append: taken off after the last record that holds anything
// else, never out of one.
TEST(RecordFile, EndOfFileMarksAfterTheRecordsAreNoPartOfTheFile) {
  const std::string z(1, kEndOfFileMark);
  // For records of 4: the length without trailing marks, the full records, and the records
  // counting one cut short. abcdab and a mark keep length 7, so 1 is whole and 2 are held; in abc
  // and two marks the first completes the record and only the second is dropped.
  struct Case {
    std::string bytes;
    long length, whole, held;
  } const cases[] = {
      {"abcd" + z, 4, 1, 1},
      {"abcd" + z + z + z, 4, 1, 1},
      {"abcd" + std::string(8, kEndOfFileMark), 4, 1, 1},   // padded over two records' room
      {"abcd" + std::string(1000, kEndOfFileMark), 4, 1, 1},  // more than one block read back
      {"abcdab" + z, 7, 1, 2},                                // a record cut short keeps its marks
      {"abc" + z, 4, 1, 1},                                   // a whole record ending in one is a record
      {"abc" + z + z, 4, 1, 1},
      {z, 0, 0, 0},
      {"abcdefgh", 8, 2, 2},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    TempDir d;
    const std::string path = (d.path / "R").string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    const RecordFile f = openRecordFileForReading(path, 4, FileRole::Data, systemFileCalls());
    SCOPED_TRACE(c.bytes.substr(0, 12));
    EXPECT_EQ(contentLength(f), c.length);
    EXPECT_EQ(endOfFileMarks(f), static_cast<long>(c.bytes.size()) - c.length);
    EXPECT_EQ(wholeRecords(f), c.whole);
    EXPECT_EQ(recordsHeld(f), c.held);
    EXPECT_EQ(readWholeFile(f, 1 << 20), c.bytes.substr(0, static_cast<size_t>(c.length)));
  }
}

TEST(RecordFile, TheNextRecordIsWrittenWhereTheMarkStood) {
  TempDir d;
  const std::string path = (d.path / "R").string();
  std::ofstream(path, std::ios::binary) << "abcd" << kEndOfFileMark;
  RecordFile f = openRecordFile(path, 4, FileRole::Data, systemFileCalls());
  // One record is held, so this is record 2 at byte 4, just where the mark is; efg and a blank
  // replace it.
  writeRecordAt(f, recordsHeld(f) + 1, "efg");
  EXPECT_EQ(readWholeFile(f, 100), "abcdefg ");
  EXPECT_EQ(endOfFileMarks(f), 0);
}

TEST(RecordFile, RecordNumbersBelowOneFailAtTheFilesSite) {
  TempDir d;
  RecordFile index = openRecordFile((d.path / "I").string(), 4, FileRole::Index, systemFileCalls());
  RecordFile data = openRecordFile((d.path / "D").string(), 4, FileRole::Data, systemFileCalls());
  // The failure's site follows the file's role. A bad number is refused before any byte is
  // written, as the size of 0 below shows.
  EXPECT_EQ(failureOf([&] { readRecordAt(index, 0); }), failedAt(failure_code::BadRecordNumber, site::IndexRecordNumber));
  EXPECT_EQ(failureOf([&] { writeRecordAt(data, -1, "x"); }), failedAt(failure_code::BadRecordNumber, site::DataRecordNumber));
  EXPECT_EQ(fs::file_size(d.path / "D"), 0u);
}

TEST(RecordFile, AFailureNamesTheFile) {
  TempDir d;
  const std::string missing = (d.path / "NONE" / "X.INX").string();
  try {
    openRecordFile(missing, 4, FileRole::Index, systemFileCalls());
    ADD_FAILURE() << "opened a file in a missing directory";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, ENOENT);
    EXPECT_EQ(f.file, missing);
  }
  RecordFile data = openRecordFile((d.path / "D").string(), 4, FileRole::Data, systemFileCalls());
  try {
    readRecordAt(data, 0);
    ADD_FAILURE() << "read record 0";
  } catch (const Failure& f) {
    EXPECT_EQ(f.file, (d.path / "D").string());
  }
}

TEST(RecordFile, AFailingReadEndsInTheErrorReport) {
  // Offset 0 of the program's own memory is never mapped: every read there fails.
  RecordFile f;
  // Where the open itself fails there is nothing to test; otherwise f, set inside the lambda,
  // stays open for the read.
  if (failureOf([&] { f = openRecordFile("/proc/self/mem", 4, FileRole::Index, systemFileCalls()); }).first != 0) {
    GTEST_SKIP() << "no /proc/self/mem to read from";
  }
  EXPECT_EQ(failureOf([&] { readRecordAt(f, 1); }), failedAt(EIO, site::IndexRead));
}

TEST(RecordFile, EachCallThatFailsIsAFailureAtTheFilesSite) {
  using Call = FaultPlan::Call;
  for (const FileRole role : {FileRole::Data, FileRole::Index}) {
    const FileSites sites = sitesOf(role);
    TempDir d;
    const std::string path = (d.path / "R").string();
    // The first open of a creation is the file itself, the second its directory, opened to be
    // synced, so a failure there is told at the sync site.
    FaultPlan failingOpen = FaultPlan::failingCall(Call::Open, 1, ENOSPC);
    EXPECT_EQ(failureOf([&] { openRecordFile(path, 4, role, failingOpen); }), failedAt(ENOSPC, sites.open));
    EXPECT_FALSE(fs::exists(path));
    FaultPlan failingDirectory = FaultPlan::failingCall(Call::Open, 2, EIO);
    EXPECT_EQ(failureOf([&] { openRecordFile(path, 4, role, failingDirectory); }), failedAt(EIO, sites.sync));

    FaultPlan plan;
    RecordFile f = openRecordFile(path, 4, role, plan);
    writeRecordsAt(f, 1, "abcd");
    plan.failing = Call::Pread;
    // One more than the calls made so far picks the very next one, however many the opening
    // needed.
    plan.failingAt = plan.madeOf(Call::Pread) + 1;
    EXPECT_EQ(failureOf([&] { readRecordAt(f, 1); }), failedAt(EIO, sites.read));
    plan.failing = Call::Ftruncate;
    plan.failingAt = plan.madeOf(Call::Ftruncate) + 1;
    EXPECT_EQ(failureOf([&] { setFileLength(f, 0); }), failedAt(EIO, sites.write));
    EXPECT_EQ(fs::file_size(path), 4u);
    // A write cut short past the end whose piece cannot be taken back: the write's failure is
    // the one told.
    plan.failingAt = plan.madeOf(Call::Ftruncate) + 1;
    // Two faults are armed together: 2 of the 4 bytes reach the file at byte 4 before the write
    // fails, and the truncation that would remove them fails too.
    plan.write = plan.writes + 1;
    plan.writtenBytes = 2;
    plan.error = ENOSPC;
    EXPECT_EQ(failureOf([&] { writeRecordsAt(f, 2, "efgh"); }), failedAt(ENOSPC, sites.write));
    // A hint that fails is no failure.
    plan.failing = Call::SyncFileRange;
    plan.failingAt = plan.madeOf(Call::SyncFileRange) + 1;
    startWriteBack(f, 0, 4);
    EXPECT_EQ(plan.madeOf(Call::SyncFileRange), plan.failingAt);
    EXPECT_EQ(readRecordAt(f, 1), "abcd");
  }
}

TEST(RecordFile, TheOwnerClosesTheFile) {
  TempDir d;
  RecordFile f = openRecordFile((d.path / "A").string(), 4, FileRole::Data, systemFileCalls());
  const int first = f.fd.get();
  f = openRecordFile((d.path / "B").string(), 4, FileRole::Data, systemFileCalls());
  EXPECT_EQ(f.path, (d.path / "B").string());
  // The system may hand out a closed number again, and then F_GETFD would answer for B; with
  // another number, -1 shows that assigning over f closed A.
  if (f.fd.get() != first) {
    EXPECT_EQ(fcntl(first, F_GETFD), -1);
  }
  int moved = -1;
  {
    // Moving leaves f without a descriptor, so it is closed just once.
    RecordFile taken = std::move(f);
    moved = taken.fd.get();
    EXPECT_FALSE(isOpen(f));
    EXPECT_NE(fcntl(moved, F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(moved, F_GETFD), -1);  // gone with its owner
  closeRecordFile(f);
  EXPECT_FALSE(isOpen(f));
}

TEST(RecordFile, ACrashPartWayLeavesWhatWasWritten) {
  TempDir d;
  // The crash comes out of the write itself, so nothing takes the piece back: 6 of 8 bytes stay,
  // record 1 whole and record 2 as ef, read with two zeros.
  FaultPlan crash{1, 6, FaultPlan::Outcome::Crash};
  RecordFile f = openRecordFile((d.path / "R").string(), 4, FileRole::Data, crash);
  EXPECT_THROW(writeRecordsAt(f, 1, "abcdefgh"), SimulatedCrash);
  EXPECT_EQ(readRecordsAt(f, 1, 2), std::string("abcdef\0\0", 8));
  EXPECT_EQ(fs::file_size(d.path / "R"), 6u);
}

}  // namespace
}  // namespace tablorix::testing
