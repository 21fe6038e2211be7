#include "dbfiles/index_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "control/program.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<FieldSpec> kFields = {{"LASTNAME", 20}, {"CITY", 15}};
constexpr int kDecimalLength = 8;
constexpr int kBinaryLength = 6;

std::vector<std::string> values(int n) { return {"Name" + std::to_string(n), "City" + std::to_string(n)}; }

DatabaseSpec sales(int records, IndexLayout layout = IndexLayout::Decimal, const std::string& after = "") {
  DatabaseSpec db;
  db.fields = kFields;
  for (int n = 1; n <= records; ++n) db.records.push_back({values(n)});
  db.layout = layout;
  db.afterEndMarker = after;
  return db;
}

std::string decimalEntry(int n) { return keyPart(kFields, values(n)) + decimalNumber(n); }

void write(const Harness& h, const DatabaseSpec& db) { writeDatabase(h.dir.path.string(), db); }

const Text& entry(const Program& p, int position) { return entryAt(p, position); }

TEST(IndexProbe, ChoosesTheLayoutFromTheFirstRecord) {
  struct Case {
    const char* what;
    std::string index;  // the file; absent when "missing"
    IndexLayout start;
    IndexLayout layout;
    int entryLength;
  };
  const std::string key = keyPart(kFields, values(1));
  const std::vector<Case> cases = {
      {"four digits", key + "0001" + endMarker(8), IndexLayout::Decimal, IndexLayout::Decimal, kDecimalLength},
      {"binary number", key + binaryNumber(1) + endMarker(6), IndexLayout::Decimal, IndexLayout::Binary, kBinaryLength},
      {"three digits and a blank", key + "001 " + endMarker(8), IndexLayout::Decimal, IndexLayout::Binary, kBinaryLength},
      {"the end marker first", endMarker(8), IndexLayout::Decimal, IndexLayout::Binary, kBinaryLength},
      {"digits at the number position of an end marker", "\\   0123", IndexLayout::Decimal, IndexLayout::Decimal,
       kDecimalLength},
      {"binary asked for keeps it", key + "0001" + endMarker(8), IndexLayout::Binary, IndexLayout::Binary, kBinaryLength},
      {"missing", "", IndexLayout::Decimal, IndexLayout::Binary, kBinaryLength},
  };
  for (const auto& c : cases) {
    Harness h;
    if (std::string(c.what) != "missing") h.writeFile("SALES.INX", c.index);
    h.program.index.layout = c.start;
    probeIndexLayout(h.program, salesName(h), 2);
    EXPECT_EQ(h.program.index.layout, c.layout) << c.what;
    EXPECT_EQ(h.program.index.entryLength, c.entryLength) << c.what;
    EXPECT_EQ(h.readFile("SALES.INX"), c.index) << c.what;  // a missing one is created empty
  }
}

TEST(IndexLoad, LoadsTheEntriesUpToTheEndMarkerAndReports) {
  Harness h;
  write(h, sales(3, IndexLayout::Decimal, "JUNKJUNK"));
  const int presentsBefore = h.backend.presents;
  loadSales(h);
  const Program& p = h.program;
  EXPECT_EQ(p.index.endPos, 4);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(entry(p, n), decimalEntry(n)) << n;
  EXPECT_EQ(entry(p, 4), endMarker(8));
  EXPECT_EQ(entry(p, 5), "");  // after the end marker nothing is loaded
  EXPECT_FALSE(p.index.changed);
  EXPECT_TRUE(isOpen(p.index.file));
  EXPECT_EQ(h.row(11), "Loading INX file  3");
  EXPECT_EQ(h.row(12).substr(0, 30), "Records in database:         3");
  EXPECT_GT(h.backend.presents, presentsBefore);  // the report is seen while the index loads
}

TEST(IndexLoad, BinaryEntriesLoadWithTheirOwnLength) {
  Harness h;
  write(h, sales(2, IndexLayout::Binary));
  loadSales(h);
  EXPECT_EQ(h.program.index.layout, IndexLayout::Binary);
  EXPECT_EQ(h.program.index.endPos, 3);
  EXPECT_EQ(entry(h.program, 2), keyPart(kFields, values(2)) + binaryNumber(2));
  EXPECT_EQ(entryRecordNumber(h.program, entry(h.program, 2)), 2);
}

TEST(IndexLoad, AnIndexOfOnlyTheEndMarkerHoldsNoRecord) {
  Harness h;
  write(h, sales(0));
  loadSales(h);
  EXPECT_EQ(h.program.index.endPos, 1);
  EXPECT_EQ(h.row(11), "Loading INX file  0");
  EXPECT_EQ(h.row(12).substr(0, 30), "Records in database:         0");
}

TEST(IndexLoad, ThreeThousandNineHundredNinetyNineRecordsLoad) {
  Harness h;
  write(h, sales(3999));
  loadSales(h);
  EXPECT_EQ(h.program.index.endPos, 4000);
  EXPECT_EQ(entry(h.program, 3999), decimalEntry(3999));
  EXPECT_EQ(h.row(11), "Loading INX file  3999");
}

TEST(IndexLoad, AnIndexWithoutEndMarkerInTheFirst4000IsRefused) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> prepare;
  };
  const std::vector<Case> cases = {
      {"4000 records", [](Harness& h) { write(h, sales(4000)); }},
      {"a missing index", [](Harness& h) { h.writeFile("SALES.HDR", headerFile(kFields)); }},
      {"no end marker", [](Harness& h) {
         write(h, sales(5));
         std::string index = h.readFile("SALES.INX");
         h.writeFile("SALES.INX", index.substr(0, 5 * 8));
       }},
  };
  for (const auto& c : cases) {
    Harness h;
    c.prepare(h);
    const bool hadIndex = h.fileExists("SALES.INX");
    const std::string before = h.readFile("SALES.INX");
    EXPECT_TRUE(refused([&] { loadSales(h); })) << c.what;
    EXPECT_EQ(h.row(11), "Loading INX file  3999") << c.what;
    EXPECT_EQ(h.row(12), "Too many records, 4000 is maximum.") << c.what;
    EXPECT_EQ(h.beeps(), 1) << c.what;
    EXPECT_EQ(h.program.exitStatus, exit_status::Refused) << c.what;
    EXPECT_EQ(h.readFile("SALES.INX"), before) << c.what;
    EXPECT_TRUE(hadIndex || h.fileExists("SALES.INX")) << c.what;  // a missing one stays, empty
  }
}

TEST(IndexLoad, AnIndexThatShrinksAfterTheProbeIsRefused) {
  Harness h;
  write(h, sales(3));
  loadFieldTable(h.program, salesName(h));
  fs::resize_file(h.dir.path / "SALES.INX", 0);
  EXPECT_TRUE(refused([&] { loadIndexTable(h.program, salesName(h)); }));
  EXPECT_EQ(fs::file_size(h.dir.path / "SALES.INX"), 0u);
}

TEST(IndexEntries, PositionsBelowOneReadAsTheEmptyEntry) {
  Harness h;
  write(h, sales(2));
  loadSales(h);
  for (int position : {0, -1, -32768}) {
    const Text& e = entry(h.program, position);
    EXPECT_EQ(e, "") << position;
    EXPECT_FALSE(isLive(h.program, e)) << position;
    EXPECT_FALSE(isEndMarker(e)) << position;
    EXPECT_FALSE(isDeleted(e)) << position;
    EXPECT_EQ(entryRecordNumber(h.program, e), 0) << position;
  }
}

TEST(IndexEntries, RecordNumbersInBothLayouts) {
  struct Case {
    IndexLayout layout;
    std::string number;
    int expected;
    bool live;
  };
  const std::vector<Case> cases = {
      {IndexLayout::Decimal, "0012", 12, true},    {IndexLayout::Decimal, "  12", 12, true},
      {IndexLayout::Decimal, "12  ", 12, true},    {IndexLayout::Decimal, "ABCD", 0, false},
      {IndexLayout::Decimal, "0000", 0, false},    {IndexLayout::Decimal, "-001", -1, true},
      {IndexLayout::Decimal, "12.5", 13, true},    {IndexLayout::Decimal, std::string(4, '\0'), 0, false},
      {IndexLayout::Binary, binaryNumber(1), 1, true},
      {IndexLayout::Binary, "\xff\xff", -1, true},
      {IndexLayout::Binary, std::string("\x00\x80", 2), -32768, true},
      {IndexLayout::Binary, "\xff\x7f", 32767, true},
      {IndexLayout::Binary, std::string(2, '\0'), 0, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.program.fields.count = 2;
    h.program.index.layout = c.layout;
    const Text e = "SmBo" + c.number;
    EXPECT_EQ(entryRecordNumber(h.program, e), c.expected) << c.number;
    EXPECT_EQ(isLive(h.program, e), c.live) << c.number;
  }
}

TEST(IndexEntries, ADecimalNumberOutOfRangeEndsInTheErrorReport) {
  Harness h;
  h.program.fields.count = 2;
  for (const char* number : {"9e99", "1e5 ", "-9e9"}) {
    EXPECT_EQ(failureOf([&] { entryRecordNumber(h.program, std::string("SmBo") + number); }),
              std::pair(failure_code::OutOfRange, site::IndexNumberRange))
        << number;
  }
}

TEST(IndexAppend, CreatesTheEntryInTheEndMarkersSlot) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    Harness h;
    write(h, sales(6, layout));
    loadSales(h);
    Program& p = h.program;
    const Text marker = entry(p, 7);
    EXPECT_EQ(appendIndexEntry(p), 7);
    const std::string number = layout == IndexLayout::Decimal ? "0007" : binaryNumber(7);
    EXPECT_EQ(entry(p, 7), "    " + number);
    EXPECT_EQ(entry(p, 8), marker);
    EXPECT_EQ(p.index.endPos, 8);
    EXPECT_FALSE(p.index.changed);
    EXPECT_EQ(entryRecordNumber(p, entry(p, 7)), 7);
  }
}

TEST(IndexAppend, GrowsA3999RecordIndexTo4000AndThenRefuses) {
  Harness h;
  write(h, sales(3999));
  loadSales(h);
  Program& p = h.program;
  EXPECT_EQ(appendIndexEntry(p), 4000);
  EXPECT_EQ(p.index.endPos, kIndexSlots);
  EXPECT_EQ(entry(p, 4000), "    4000");
  EXPECT_EQ(entry(p, 4001), endMarker(8));
  EXPECT_EQ(appendIndexEntry(p), 0);
  EXPECT_EQ(p.index.endPos, kIndexSlots);
  EXPECT_EQ(entry(p, 4000), "    4000");
  EXPECT_EQ(entry(p, 4001), endMarker(8));
  EXPECT_EQ(entry(p, 3999), decimalEntry(3999));
}

void setTexts(Program& p, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) p.browse.workingTexts[i + 1] = texts[i];
}

TEST(IndexKeys, TheKeyPartComesFromTheWorkingTexts) {
  struct Case {
    std::vector<std::string> texts;
    std::string key;
  };
  const std::vector<Case> cases = {
      {{"Smith", "Boston"}, "SmBo"},
      {{"S", ""}, "S   "},           // a one-character text and an empty one
      {{std::string(65, 'x'), "Bo"}, "xxBo"},
      {{std::string("\0\0", 2), "Bo"}, std::string("\0\0Bo", 4)},
  };
  for (const auto& c : cases) {
    Harness h;
    write(h, sales(3));
    loadSales(h);
    Program& p = h.program;
    setTexts(p, c.texts);
    setEntryKeys(p, 2);
    EXPECT_EQ(entry(p, 2), c.key + "0002");
    EXPECT_EQ(entry(p, 1), decimalEntry(1));
    EXPECT_TRUE(p.index.changed);
  }
}

TEST(IndexKeys, SameKeysStillMarkTheIndexChanged) {
  Harness h;
  write(h, sales(1));
  loadSales(h);
  setTexts(h.program, values(1));
  setEntryKeys(h.program, 1);
  EXPECT_EQ(entry(h.program, 1), decimalEntry(1));
  EXPECT_TRUE(h.program.index.changed);
}

TEST(IndexKeys, TheEndMarkerAndSlotsOutsideTheIndexAreNeverRekeyed) {
  Harness h;
  write(h, sales(2));
  loadSales(h);
  Program& p = h.program;
  setTexts(p, {"Smith", "Boston"});
  for (int position : {0, -1, 3, 4, 4001}) {
    setEntryKeys(p, position);
    markEntryDeleted(p, position);
  }
  EXPECT_EQ(entry(p, 3), endMarker(8));
  EXPECT_EQ(entry(p, 4), "");
  EXPECT_FALSE(p.index.changed);
}

TEST(IndexKeys, AFirstFieldBeginningWithTheEndMarkerKeepsTheIndexWhole) {
  Harness h;
  write(h, sales(3));
  loadSales(h);
  Program& p = h.program;
  setTexts(p, {"\\path", "\\dir"});
  setEntryKeys(p, 2);
  EXPECT_EQ(entry(p, 2), " p\\d0002");
  EXPECT_FALSE(isEndMarker(entry(p, 2)));
  EXPECT_TRUE(isLive(p, entry(p, 2)));
  EXPECT_EQ(entryKeyPair("\\path", 1), " p");
  EXPECT_EQ(entryKeyPair("\\path", 2), "\\p");
  rewriteIndexFile(p);
  closeRecordFile(p.index.file);

  Harness again;
  loadSales(again, salesName(h));
  EXPECT_EQ(again.program.index.endPos, 4);
  EXPECT_EQ(entry(again.program, 3), decimalEntry(3));
}

TEST(IndexKeys, AFirstFieldBeginningWithTheDeletedMarkerReadsAsDeleted) {
  Harness h;
  write(h, sales(2));
  loadSales(h);
  setTexts(h.program, {"/x", "Bo"});
  setEntryKeys(h.program, 1);
  EXPECT_TRUE(isDeleted(entry(h.program, 1)));
}

TEST(IndexDelete, MarksTheEntryAndKeepsItsNumber) {
  Harness h;
  write(h, sales(3));
  loadSales(h);
  markEntryDeleted(h.program, 2);
  EXPECT_EQ(entry(h.program, 2), "/" + decimalEntry(2).substr(1));
  EXPECT_TRUE(isDeleted(entry(h.program, 2)));
  EXPECT_FALSE(isLive(h.program, entry(h.program, 2)));
  EXPECT_EQ(entryRecordNumber(h.program, entry(h.program, 2)), 2);
  EXPECT_TRUE(h.program.index.changed);
}

TEST(IndexRewrite, NothingIsWrittenWhenNothingChanged) {
  Harness h;
  write(h, sales(3));
  loadSales(h);
  FaultPlan counter;
  h.program.index.file.faults = &counter;
  const int presents = h.backend.presents;
  rewriteIndexFile(h.program);
  EXPECT_EQ(counter.writes, 0);
  EXPECT_EQ(counter.syncs, 0);
  EXPECT_EQ(h.backend.presents, presents);
  EXPECT_EQ(h.row(17), "");
}

TEST(IndexRewrite, WritesEntriesUpToTheEndMarkerAndLeavesTheRestAlone) {
  Harness h;
  const std::string after = "JUNK0001JUNK0002JUNK0003";
  write(h, sales(6, IndexLayout::Decimal, after));
  loadSales(h);
  Program& p = h.program;
  setTexts(p, {"Smith", "Boston"});
  setEntryKeys(p, 2);
  markEntryDeleted(p, 5);
  appendIndexEntry(p);
  setEntryKeys(p, 7);
  FaultPlan counter;
  p.index.file.faults = &counter;
  const int presents = h.backend.presents;
  rewriteIndexFile(p);

  std::string expected;
  for (int n = 1; n <= 6; ++n) expected += decimalEntry(n);
  expected.replace(8, 4, "SmBo");
  expected[4 * 8] = '/';
  expected += "SmBo0007" + endMarker(8) + after.substr(8);
  EXPECT_EQ(h.readFile("SALES.INX"), expected);
  EXPECT_EQ(h.row(17), "         Re-writing INX file. Stand-by.");
  EXPECT_FALSE(h.screen().cursor.visible);
  EXPECT_GT(h.backend.presents, presents);
  EXPECT_EQ(counter.syncs, counter.writes);  // every write reaches the disk before the next
}

TEST(IndexRewrite, ATooLongEntryIsCutToTheEntryLength) {
  Harness h;
  write(h, sales(2));
  loadSales(h);
  h.program.index.entries[1] += "EXTRA";
  markEntryDeleted(h.program, 1);
  rewriteIndexFile(h.program);
  EXPECT_EQ(h.readFile("SALES.INX"), "/" + decimalEntry(1).substr(1) + decimalEntry(2) + endMarker(8));
}

// The index of the crash tests: five records and one record of other bytes after the end
// marker; the changes re-key record 2, delete record 4 and append records 6 and 7.
struct CrashCase {
  std::string old;       // the file before the rewrite
  std::string expected;  // the file after a whole rewrite
};

CrashCase changeForCrash(Harness& h) {
  write(h, sales(5, IndexLayout::Decimal, "JUNK9999"));
  CrashCase c;
  c.old = h.readFile("SALES.INX");
  loadSales(h);
  Program& p = h.program;
  setTexts(p, {"Smith", "Boston"});
  setEntryKeys(p, 2);
  markEntryDeleted(p, 4);
  for (int n = 6; n <= 7; ++n) {
    appendIndexEntry(p);
    setTexts(p, values(n));
    setEntryKeys(p, n);
  }
  for (int n = 1; n <= 7; ++n) c.expected += entry(p, n);
  c.expected += endMarker(8);
  return c;
}

// Loads the file as a later run would, and checks that it holds the old index or the new one.
void expectOldOrNewIndex(const Harness& h, const CrashCase& c, const std::string& what) {
  Harness later;
  ASSERT_FALSE(refused([&] { loadSales(later, salesName(h)); })) << what << ": the index no longer loads";
  const Program& q = later.program;
  ASSERT_TRUE(q.index.endPos == 6 || q.index.endPos == 8) << what << ": end at " << q.index.endPos;
  for (int n = 1; n < q.index.endPos; ++n) {
    EXPECT_EQ(entryRecordNumber(q, entry(q, n)), n) << what << ", entry " << n;
  }
  if (q.index.endPos == 8) {
    for (int n = 6; n <= 7; ++n) EXPECT_EQ(entry(q, n), c.expected.substr((n - 1) * 8, 8)) << what << ", entry " << n;
  }
}

TEST(IndexRewrite, ACrashAtAnyWriteLeavesTheOldOrTheNewIndex) {
  for (int call = 1; call <= 4; ++call) {
    for (long bytes : {0L, 4L, 12L, 44L, 52L}) {
      Harness h;
      const CrashCase c = changeForCrash(h);
      FaultPlan crash{call, bytes, FaultPlan::Outcome::Crash};
      h.program.index.file.faults = &crash;
      const std::string what = "crash at write " + std::to_string(call) + " after " + std::to_string(bytes) + " bytes";
      EXPECT_THROW(rewriteIndexFile(h.program), SimulatedCrash) << what;
      closeRecordFile(h.program.index.file);
      expectOldOrNewIndex(h, c, what);
    }
  }
  Harness whole;
  const CrashCase c = changeForCrash(whole);
  rewriteIndexFile(whole.program);
  EXPECT_EQ(whole.readFile("SALES.INX"), c.expected);
}

TEST(IndexRewrite, AFailingWriteOrSyncEndsInTheErrorReportAndLeavesALoadableIndex) {
  struct Case {
    FaultPlan plan;
    std::pair<int, int> failure;
  };
  const std::vector<Case> cases = {
      {{1, 0, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::IndexWrite}},
      {{1, 10, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::IndexWrite}},
      {{2, 10, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::IndexWrite}},
      {{3, 4, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::IndexWrite}},
      {{4, 0, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::IndexWrite}},
      {{0, 0, FaultPlan::Outcome::Fails, 1, EIO}, {EIO, site::IndexSync}},
      {{0, 0, FaultPlan::Outcome::Fails, 2, EIO}, {EIO, site::IndexSync}},
      {{0, 0, FaultPlan::Outcome::Fails, 3, EIO}, {EIO, site::IndexSync}},
      {{0, 0, FaultPlan::Outcome::Fails, 4, EIO}, {EIO, site::IndexSync}},
  };
  for (const auto& k : cases) {
    Harness h;
    const CrashCase c = changeForCrash(h);
    FaultPlan plan = k.plan;
    h.program.index.file.faults = &plan;
    const std::string what = "write " + std::to_string(k.plan.write) + ", sync " + std::to_string(k.plan.sync);
    EXPECT_EQ(failureOf([&] { rewriteIndexFile(h.program); }), k.failure) << what;
    closeRecordFile(h.program.index.file);
    expectOldOrNewIndex(h, c, what);
    // A first write that fails goes no further than the old end of the file.
    if (k.plan.write == 1) {
      EXPECT_EQ(h.readFile("SALES.INX").size(), c.old.size()) << what;
    }
  }
}

TEST(IndexRewrite, AFileSizeLimitEndsInTheErrorReportWithTheFileUnchanged) {
  Harness h;
  write(h, sales(3));
  loadSales(h);
  appendIndexEntry(h.program);
  setTexts(h.program, values(4));
  setEntryKeys(h.program, 4);
  const std::string before = h.readFile("SALES.INX");
  std::pair<int, int> failure;
  {
    FileSizeLimit limit(static_cast<long>(before.size()) + 3);
    failure = failureOf([&] { rewriteIndexFile(h.program); });
  }
  EXPECT_EQ(failure, std::pair(EFBIG, site::IndexWrite));
  EXPECT_EQ(h.readFile("SALES.INX"), before);
}

TEST(IndexFile, AnIndexFileThatCannotBeOpenedEndsInTheErrorReport) {
  for (const SpoiledFile& c : spoiledFiles()) {
    Harness h;
    write(h, sales(2));
    const std::string before = h.readFile("SALES.INX");
    c.spoil(h.dir.path / "SALES.INX");
    ObeyFilePermissions obey;
    EXPECT_EQ(failureOf([&] { loadSales(h); }), std::pair(c.code, site::IndexOpen)) << c.what;
    if (c.code != EISDIR) {
      chmod((h.dir.path / "SALES.INX").c_str(), 0644);
      EXPECT_EQ(h.readFile("SALES.INX"), before) << c.what;
    }
  }
}

TEST(IndexLock, ASecondProgramOnTheSameDatabaseIsRefused) {
  for (const bool indexExists : {true, false}) {
    Harness first;
    write(first, sales(2));
    if (!indexExists) fs::remove(first.dir.path / "SALES.INX");
    loadFieldTable(first.program, salesName(first));
    const std::string header = first.readFile("SALES.HDR");
    const std::string index = first.readFile("SALES.INX");
    const std::string data = first.readFile("SALES.DTA");

    Harness second;
    EXPECT_TRUE(refused([&] { loadSales(second, salesName(first)); }));
    // Placed where the counts would have followed the loading line.
    EXPECT_EQ(second.row(7), "Database is in use by another TABLORIX.");
    EXPECT_EQ(second.beeps(), 1);
    EXPECT_EQ(second.program.exitStatus, exit_status::Refused);
    EXPECT_FALSE(isOpen(second.program.index.file));
    EXPECT_EQ(first.readFile("SALES.HDR"), header);
    EXPECT_EQ(first.readFile("SALES.INX"), index);
    EXPECT_EQ(first.readFile("SALES.DTA"), data);

    // Once the first has left the database, the second opens it.
    closeRecordFile(first.program.index.file);
    Harness third;
    if (indexExists) {
      loadSales(third, salesName(first));
      EXPECT_EQ(third.program.index.endPos, 3);
    } else {
      loadFieldTable(third.program, salesName(first));
      EXPECT_TRUE(isOpen(third.program.index.file));
    }
  }
}

TEST(IndexLock, TheWholeProgramEndsWithTheMessage) {
  Harness h;
  write(h, sales(2));
  Harness holder;
  loadFieldTable(holder.program, salesName(h));
  const std::string index = h.readFile("SALES.INX");
  const RunResult r = h.run({"sales"}, {"x"});
  EXPECT_EQ(r.exitStatus, exit_status::Refused);
  EXPECT_EQ(r.fatalMessage, "Database is in use by another TABLORIX.");
  EXPECT_EQ(h.beeps(), 1);
  EXPECT_EQ(h.readFile("SALES.INX"), index);
}

}  // namespace
}  // namespace tablorix::testing
