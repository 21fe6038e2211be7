#include "dbfiles/index_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dbfiles/index_file.h"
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

void write(const FileDir& d, const DatabaseSpec& db) { writeDatabase(d.dir.path.string(), db); }

std::string entry(const Database& db, int position) { return std::string(entryAt(db.index, position)); }

// The index of the two-field SALES in memory, without any file.
IndexTable salesTable(IndexLayout layout) { return makeIndexTable(2, layout); }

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
    FileDir d;
    if (std::string(c.what) != "missing") d.write("SALES.INX", c.index);
    RecordFile f = openRecordFile(d.path("SALES.INX"), 0, FileRole::Index);
    EXPECT_EQ(probeIndexLayout(f, 2, c.start), c.layout) << c.what;
    EXPECT_EQ(f.recordLength, c.entryLength) << c.what;
    EXPECT_EQ(indexEntryLength(2, c.layout), c.entryLength) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), c.index) << c.what;  // a missing one is created empty
  }
}

TEST(IndexLoad, LoadsTheEntriesUpToTheEndMarker) {
  FileDir d;
  write(d, sales(3, IndexLayout::Decimal, "JUNKJUNK"));
  LoadedDatabase l;
  load(l, d.sales());
  ASSERT_EQ(l.refusal, LoadRefusal::None);
  const Database& db = l.db;
  EXPECT_EQ(db.index.endPos, 4);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(entry(db, n), decimalEntry(n)) << n;
  EXPECT_EQ(entry(db, 4), endMarker(8));
  EXPECT_EQ(entry(db, 5), "");  // after the end marker nothing is loaded
  EXPECT_FALSE(db.index.changed);
  EXPECT_TRUE(isOpen(db.indexFile));
  EXPECT_TRUE(l.steps.headerWasRead && l.steps.indexLoadingTold && l.steps.indexWasRead);
  EXPECT_EQ(l.steps.fieldCount, 2);
  EXPECT_EQ(l.steps.recordLength, 36);
  EXPECT_EQ(l.steps.entryLength, 8);
  EXPECT_EQ(l.steps.lastCount(), 3);
  EXPECT_EQ(indexBytesFree(db.index), (4001L - 4) * 8);
}

TEST(IndexLoad, BinaryEntriesLoadWithTheirOwnLength) {
  FileDir d;
  write(d, sales(2, IndexLayout::Binary));
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.db.index.layout, IndexLayout::Binary);
  EXPECT_EQ(l.db.index.endPos, 3);
  EXPECT_EQ(entry(l.db, 2), keyPart(kFields, values(2)) + binaryNumber(2));
  EXPECT_EQ(entryRecordNumber(l.db.index, entryAt(l.db.index, 2)), 2);
}

TEST(IndexLoad, ProgressIsToldOncePerBlockUpToTheLastCount) {
  struct Case {
    int records;
    std::vector<int> progress;
  };
  const Case cases[] = {
      {0, {0}},
      {998, {998}},
      {999, {999}},  // the end marker is the last entry of the first block
      {1000, {999, 1000}},
      {3999, {999, 1999, 2999, 3999}},
  };
  for (const auto& c : cases) {
    FileDir d;
    write(d, sales(c.records));
    LoadedDatabase l;
    load(l, d.sales());
    EXPECT_EQ(l.db.index.endPos, c.records + 1) << c.records;
    EXPECT_EQ(l.steps.progress, c.progress) << c.records;
    if (c.records == 3999) {
      EXPECT_EQ(entry(l.db, 3999), decimalEntry(3999));
    }
  }
}

TEST(IndexLoad, AnIndexWithoutEndMarkerInTheFirst4000IsRefused) {
  struct Case {
    const char* what;
    std::function<void(const FileDir&)> prepare;
  };
  const std::vector<Case> cases = {
      {"4000 records", [](const FileDir& d) { write(d, sales(4000)); }},
      {"a missing index", [](const FileDir& d) { d.write("SALES.HDR", headerFile(kFields)); }},
      {"no end marker", [](const FileDir& d) {
         write(d, sales(5));
         d.write("SALES.INX", d.read("SALES.INX").substr(0, 5 * 8));
       }},
  };
  for (const auto& c : cases) {
    FileDir d;
    c.prepare(d);
    const bool hadIndex = d.exists("SALES.INX");
    const std::string before = d.read("SALES.INX");
    LoadedDatabase l;
    load(l, d.sales());
    EXPECT_EQ(l.refusal, LoadRefusal::NoEndMarker) << c.what;
    EXPECT_EQ(l.steps.lastCount(), 3999) << c.what;
    EXPECT_TRUE(l.steps.indexWasRead) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), before) << c.what;
    EXPECT_TRUE(hadIndex || d.exists("SALES.INX")) << c.what;  // a missing one stays, empty
  }
}

TEST(IndexLoad, AnIndexThatShrinksAfterTheProbeIsRefused) {
  FileDir d;
  write(d, sales(3));
  RecordFile f = openRecordFile(d.path("SALES.INX"), 0, FileRole::Index);
  IndexTable t = makeIndexTable(2, probeIndexLayout(f, 2, IndexLayout::Decimal));
  fs::resize_file(d.dir.path / "SALES.INX", 0);
  RecordedSteps steps;
  EXPECT_EQ(loadIndexTable(f, t, steps), IndexLoad::NoEndMarker);
  EXPECT_EQ(fs::file_size(d.dir.path / "SALES.INX"), 0u);
}

TEST(IndexLoad, RefusalsOfTheHeaderStopBeforeTheIndexLoads) {
  struct Case {
    const char* what;
    std::string header;
    LoadRefusal refusal;
    int fieldCount, recordLength;
  };
  const Case cases[] = {
      {"no field", "", LoadRefusal::FieldCount, 0, 1},
      {"23 fields", headerFile(std::vector<FieldSpec>(23, {"F", 2})), LoadRefusal::FieldCount, 23, 45},
      {"a width past 65", "A\r\n5\r\nB\r\n66\r\n", LoadRefusal::FieldWidth, 2, 72},
  };
  for (const auto& c : cases) {
    FileDir d;
    d.write("SALES.HDR", c.header);
    LoadedDatabase l;
    load(l, d.sales());
    EXPECT_EQ(l.refusal, c.refusal) << c.what;
    EXPECT_TRUE(l.steps.headerWasRead) << c.what;  // the counts are told before the refusal
    EXPECT_EQ(l.steps.fieldCount, c.fieldCount) << c.what;
    EXPECT_EQ(l.steps.recordLength, c.recordLength) << c.what;
    EXPECT_FALSE(l.steps.indexLoadingTold) << c.what;
    // The probe has created the missing index file, which stays, empty.
    EXPECT_EQ(d.read("SALES.INX"), "") << c.what;
    EXPECT_TRUE(d.exists("SALES.INX")) << c.what;
  }
}

TEST(IndexLoad, AHeaderNamedInSmallLettersIsFoundAndTheIndexGetsTheProgramsSpelling) {
  FileDir d;
  d.write("sales.hdr", headerFile({{"A", 5}}));
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.db.fields.count, 1);
  EXPECT_TRUE(fs::exists(d.dir.path / "SALES.INX"));
}

TEST(IndexLoad, AnotherDatabaseGetsOnlyItsOwnFieldsAndEntries) {
  FileDir d;
  write(d, sales(3));
  DatabaseSpec other;
  other.name = "OTHER";
  other.fields = {{"X", 9}};
  other.records = {{{"x1"}}};
  write(d, other);
  LoadedDatabase l;
  load(l, d.sales());
  load(l, d.path("OTHER"));
  EXPECT_EQ(l.db.fields.count, 1);
  EXPECT_EQ(fieldAt(l.db.fields, 1).label, "X           ");
  EXPECT_EQ(l.db.fields.recordLength, 10);
  EXPECT_EQ(l.db.index.endPos, 2);
  EXPECT_EQ(entry(l.db, 1), "x10001");
}

TEST(IndexEntries, PositionsOutsideTheIndexReadAsTheEmptyEntry) {
  IndexTable t = salesTable(IndexLayout::Decimal);
  t.entries = decimalEntry(1) + endMarker(8);
  t.endPos = 2;
  for (int position : {0, -1, -32768, 3, 4001}) {
    const std::string_view e = entryAt(t, position);
    EXPECT_EQ(e, "") << position;
    EXPECT_FALSE(isLive(t, e)) << position;
    EXPECT_FALSE(isEndMarker(e)) << position;
    EXPECT_FALSE(isDeleted(e)) << position;
    EXPECT_EQ(entryRecordNumber(t, e), 0) << position;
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
    const IndexTable t = salesTable(c.layout);
    const std::string e = "SmBo" + c.number;
    EXPECT_EQ(entryRecordNumber(t, e), c.expected) << c.number;
    EXPECT_EQ(isLive(t, e), c.live) << c.number;
  }
}

TEST(IndexEntries, ADecimalNumberOutOfRangeIsAFailure) {
  const IndexTable t = salesTable(IndexLayout::Decimal);
  for (const char* number : {"9e99", "1e5 ", "-9e9"}) {
    EXPECT_EQ(failureOf([&] { entryRecordNumber(t, std::string("SmBo") + number); }),
              std::pair(failure_code::OutOfRange, site::IndexNumberRange))
        << number;
  }
}

// SALES loaded from its files.
struct LoadedSales {
  FileDir d;
  LoadedDatabase l;
  explicit LoadedSales(const DatabaseSpec& db) {
    write(d, db);
    load(l, d.sales());
  }
  IndexTable& index() { return l.db.index; }
  std::string entry(int position) const { return tablorix::testing::entry(l.db, position); }
};

TEST(IndexAppend, CreatesTheEntryInTheEndMarkersSlot) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    LoadedSales s(sales(6, layout));
    const std::string marker = s.entry(7);
    EXPECT_EQ(appendIndexEntry(s.index()), 7);
    const std::string number = layout == IndexLayout::Decimal ? "0007" : binaryNumber(7);
    EXPECT_EQ(s.entry(7), "    " + number);
    EXPECT_EQ(s.entry(8), marker);
    EXPECT_EQ(s.index().endPos, 8);
    EXPECT_FALSE(s.index().changed);
    EXPECT_EQ(entryRecordNumber(s.index(), entryAt(s.index(), 7)), 7);
    EXPECT_EQ(s.index().entries.size(), 8u * s.index().entryLength);  // every entry its own length
  }
}

TEST(IndexAppend, GrowsA3999RecordIndexTo4000AndThenRefuses) {
  LoadedSales s(sales(3999));
  IndexTable& t = s.index();
  EXPECT_EQ(appendIndexEntry(t), 4000);
  EXPECT_EQ(t.endPos, kIndexSlots);
  EXPECT_EQ(s.entry(4000), "    4000");
  EXPECT_EQ(s.entry(4001), endMarker(8));
  EXPECT_EQ(appendIndexEntry(t), 0);
  EXPECT_EQ(t.endPos, kIndexSlots);
  EXPECT_EQ(s.entry(4000), "    4000");
  EXPECT_EQ(s.entry(4001), endMarker(8));
  EXPECT_EQ(s.entry(3999), decimalEntry(3999));
}

WorkingTexts texts(const std::vector<std::string>& values) {
  WorkingTexts t;
  for (size_t i = 0; i < values.size(); ++i) t[i + 1] = values[i];
  return t;
}

TEST(IndexKeys, TheKeyPartComesFromWhatEachFieldHolds) {
  struct Case {
    std::vector<std::string> texts;
    std::string key;
  };
  const std::vector<Case> cases = {
      {{"Smith", "Boston"}, "SmBo"},
      {{"S", ""}, "S   "},  // a one-character text and an empty one
      {{std::string(65, 'x'), "Bo"}, "xxBo"},
      {{std::string("\0\0", 2), "Bo"}, std::string("\0\0Bo", 4)},
  };
  for (const auto& c : cases) {
    LoadedSales s(sales(3));
    setEntryKeys(s.index(), 2, s.l.db.fields, texts(c.texts));
    EXPECT_EQ(s.entry(2), c.key + "0002");
    EXPECT_EQ(s.entry(1), decimalEntry(1));
    EXPECT_TRUE(s.index().changed);
  }
  // A field narrower than two characters keys only what it holds.
  IndexTable narrow = makeIndexTable(1, IndexLayout::Decimal);
  narrow.entries = "xx0001" + endMarker(6);
  narrow.endPos = 2;
  FieldTable one;
  one.count = 1;
  one.fields[1].width = 1;
  setEntryKeys(narrow, 1, one, texts({"Ab"}));
  EXPECT_EQ(std::string(entryAt(narrow, 1)), "A 0001");
}

TEST(IndexKeys, SameKeysStillMarkTheIndexChanged) {
  LoadedSales s(sales(1));
  setEntryKeys(s.index(), 1, s.l.db.fields, texts(values(1)));
  EXPECT_EQ(s.entry(1), decimalEntry(1));
  EXPECT_TRUE(s.index().changed);
}

TEST(IndexKeys, TheEndMarkerAndSlotsOutsideTheIndexAreNeverRekeyed) {
  LoadedSales s(sales(2));
  for (int position : {0, -1, 3, 4, 4001}) {
    setEntryKeys(s.index(), position, s.l.db.fields, texts({"Smith", "Boston"}));
    markEntryDeleted(s.index(), position);
  }
  EXPECT_EQ(s.entry(3), endMarker(8));
  EXPECT_EQ(s.entry(4), "");
  EXPECT_FALSE(s.index().changed);
}

TEST(IndexKeys, AFirstFieldBeginningWithTheEndMarkerKeepsTheIndexWhole) {
  LoadedSales s(sales(3));
  setEntryKeys(s.index(), 2, s.l.db.fields, texts({"\\path", "\\dir"}));
  EXPECT_EQ(s.entry(2), " p\\d0002");
  EXPECT_FALSE(isEndMarker(entryAt(s.index(), 2)));
  EXPECT_TRUE(isLive(s.index(), entryAt(s.index(), 2)));
  EXPECT_EQ(entryKeyPair("\\path", 1), " p");
  EXPECT_EQ(entryKeyPair("\\path", 2), "\\p");
  rewriteIndexFile(s.l.db.indexFile, s.index());
  closeRecordFile(s.l.db.indexFile);

  LoadedDatabase again;
  load(again, s.d.sales());
  EXPECT_EQ(again.db.index.endPos, 4);
  EXPECT_EQ(entry(again.db, 3), decimalEntry(3));
}

TEST(IndexKeys, AFirstFieldBeginningWithTheDeletedMarkerReadsAsDeleted) {
  LoadedSales s(sales(2));
  setEntryKeys(s.index(), 1, s.l.db.fields, texts({"/x", "Bo"}));
  EXPECT_TRUE(isDeleted(entryAt(s.index(), 1)));
}

TEST(IndexDelete, MarksTheEntryAndKeepsItsNumber) {
  LoadedSales s(sales(3));
  markEntryDeleted(s.index(), 2);
  EXPECT_EQ(s.entry(2), "/" + decimalEntry(2).substr(1));
  EXPECT_TRUE(isDeleted(entryAt(s.index(), 2)));
  EXPECT_FALSE(isLive(s.index(), entryAt(s.index(), 2)));
  EXPECT_EQ(entryRecordNumber(s.index(), entryAt(s.index(), 2)), 2);
  EXPECT_TRUE(s.index().changed);
}

// A loaded SALES whose index file writes and syncs through a plan.
void planFaults(LoadedSales& s, FaultPlan& plan) { s.l.db.indexFile.calls = &plan; }

TEST(IndexRewrite, NothingIsWrittenWhenNothingChanged) {
  LoadedSales s(sales(3));
  FaultPlan counter;
  planFaults(s, counter);
  rewriteIndexFile(s.l.db.indexFile, s.index());
  EXPECT_EQ(counter.writes, 0);
  EXPECT_EQ(counter.syncs, 0);
}

TEST(IndexRewrite, WritesEntriesUpToTheEndMarkerAndLeavesTheRestAlone) {
  const std::string after = "JUNK0001JUNK0002JUNK0003";
  LoadedSales s(sales(6, IndexLayout::Decimal, after));
  const FieldTable& fields = s.l.db.fields;
  setEntryKeys(s.index(), 2, fields, texts({"Smith", "Boston"}));
  markEntryDeleted(s.index(), 5);
  appendIndexEntry(s.index());
  setEntryKeys(s.index(), 7, fields, texts({"Smith", "Boston"}));
  FaultPlan counter;
  planFaults(s, counter);
  rewriteIndexFile(s.l.db.indexFile, s.index());

  std::string expected;
  for (int n = 1; n <= 6; ++n) expected += decimalEntry(n);
  expected.replace(8, 4, "SmBo");
  expected[4 * 8] = '/';
  expected += "SmBo0007" + endMarker(8) + after.substr(8);
  EXPECT_EQ(s.d.read("SALES.INX"), expected);
  EXPECT_EQ(counter.syncs, counter.writes);  // every write reaches the disk before the next
  EXPECT_GT(counter.writes, 0);
}

// The index of the crash tests: five records and one record of other bytes after the end
// marker; the changes re-key record 2, delete record 4 and append records 6 and 7.
struct CrashCase {
  std::string old;       // the file before the rewrite
  std::string expected;  // the file after a whole rewrite
};

CrashCase changeForCrash(LoadedSales& s) {
  CrashCase c;
  c.old = s.d.read("SALES.INX");
  const FieldTable& fields = s.l.db.fields;
  setEntryKeys(s.index(), 2, fields, texts({"Smith", "Boston"}));
  markEntryDeleted(s.index(), 4);
  for (int n = 6; n <= 7; ++n) {
    appendIndexEntry(s.index());
    setEntryKeys(s.index(), n, fields, texts(values(n)));
  }
  for (int n = 1; n <= 7; ++n) c.expected += s.entry(n);
  c.expected += endMarker(8);
  return c;
}

DatabaseSpec crashSales() { return sales(5, IndexLayout::Decimal, "JUNK9999"); }

// Loads the file as a later run would, and checks that it holds the old index or the new one.
void expectOldOrNewIndex(const FileDir& d, const CrashCase& c, const std::string& what) {
  LoadedDatabase later;
  load(later, d.sales());
  ASSERT_EQ(later.refusal, LoadRefusal::None) << what << ": the index no longer loads";
  const IndexTable& q = later.db.index;
  ASSERT_TRUE(q.endPos == 6 || q.endPos == 8) << what << ": end at " << q.endPos;
  for (int n = 1; n < q.endPos; ++n) {
    EXPECT_EQ(entryRecordNumber(q, entryAt(q, n)), n) << what << ", entry " << n;
  }
  if (q.endPos == 8) {
    for (int n = 6; n <= 7; ++n) EXPECT_EQ(entry(later.db, n), c.expected.substr((n - 1) * 8, 8)) << what << ", entry " << n;
  }
}

TEST(IndexRewrite, ACrashAtAnyWriteLeavesTheOldOrTheNewIndex) {
  for (int call = 1; call <= 4; ++call) {
    for (long bytes : {0L, 4L, 12L, 44L, 52L}) {
      LoadedSales s(crashSales());
      const CrashCase c = changeForCrash(s);
      FaultPlan crash{call, bytes, FaultPlan::Outcome::Crash};
      planFaults(s, crash);
      const std::string what = "crash at write " + std::to_string(call) + " after " + std::to_string(bytes) + " bytes";
      EXPECT_THROW(rewriteIndexFile(s.l.db.indexFile, s.index()), SimulatedCrash) << what;
      closeRecordFile(s.l.db.indexFile);
      expectOldOrNewIndex(s.d, c, what);
    }
  }
  LoadedSales whole(crashSales());
  const CrashCase c = changeForCrash(whole);
  rewriteIndexFile(whole.l.db.indexFile, whole.index());
  EXPECT_EQ(whole.d.read("SALES.INX"), c.expected);
}

TEST(IndexRewrite, AFailingWriteOrSyncIsAFailureAndLeavesALoadableIndex) {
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
    LoadedSales s(crashSales());
    const CrashCase c = changeForCrash(s);
    FaultPlan plan = k.plan;
    planFaults(s, plan);
    const std::string what = "write " + std::to_string(k.plan.write) + ", sync " + std::to_string(k.plan.sync);
    EXPECT_EQ(failureOf([&] { rewriteIndexFile(s.l.db.indexFile, s.index()); }), k.failure) << what;
    closeRecordFile(s.l.db.indexFile);
    expectOldOrNewIndex(s.d, c, what);
    // A first write that fails goes no further than the old end of the file.
    if (k.plan.write == 1) {
      EXPECT_EQ(s.d.read("SALES.INX").size(), c.old.size()) << what;
    }
  }
}

TEST(IndexRewrite, AFileSizeLimitIsAFailureWithTheFileUnchanged) {
  LoadedSales s(sales(3));
  appendIndexEntry(s.index());
  setEntryKeys(s.index(), 4, s.l.db.fields, texts(values(4)));
  const std::string before = s.d.read("SALES.INX");
  std::pair<int, int> failure;
  {
    FileSizeLimit limit(static_cast<long>(before.size()) + 3);
    failure = failureOf([&] { rewriteIndexFile(s.l.db.indexFile, s.index()); });
  }
  EXPECT_EQ(failure, std::pair(EFBIG, site::IndexWrite));
  EXPECT_EQ(s.d.read("SALES.INX"), before);
}

TEST(IndexFile, AnIndexFileThatCannotBeOpenedIsAFailure) {
  for (const SpoiledFile& c : spoiledFiles()) {
    FileDir d;
    write(d, sales(2));
    const std::string before = d.read("SALES.INX");
    c.spoil(d.dir.path / "SALES.INX");
    ObeyFilePermissions obey;
    LoadedDatabase l;
    EXPECT_EQ(failureOf([&] { load(l, d.sales()); }), std::pair(c.code, site::IndexOpen)) << c.what;
    if (c.code != EISDIR) {
      chmod(d.path("SALES.INX").c_str(), 0644);
      EXPECT_EQ(d.read("SALES.INX"), before) << c.what;
    }
  }
}

TEST(IndexLock, ASecondLoadOfTheSameDatabaseIsRefused) {
  for (const bool indexExists : {true, false}) {
    FileDir d;
    write(d, sales(2));
    if (!indexExists) fs::remove(d.dir.path / "SALES.INX");
    LoadedDatabase first;
    load(first, d.sales());
    const std::string header = d.read("SALES.HDR");
    const std::string index = d.read("SALES.INX");
    const std::string data = d.read("SALES.DTA");

    LoadedDatabase second;
    load(second, d.sales());
    EXPECT_EQ(second.refusal, LoadRefusal::InUse);
    EXPECT_FALSE(second.steps.headerWasRead);  // refused before the counts
    EXPECT_FALSE(isOpen(second.db.indexFile));
    EXPECT_EQ(d.read("SALES.HDR"), header);
    EXPECT_EQ(d.read("SALES.INX"), index);
    EXPECT_EQ(d.read("SALES.DTA"), data);

    // Once the first has left the database, another opens it.
    closeRecordFile(first.db.indexFile);
    LoadedDatabase third;
    load(third, d.sales());
    EXPECT_NE(third.refusal, LoadRefusal::InUse);
    EXPECT_TRUE(isOpen(third.db.indexFile));
    if (indexExists) {
      EXPECT_EQ(third.db.index.endPos, 3);
    }
  }
}

TEST(IndexLock, ReadersShareTheLockAndAWriterHoldsItAlone) {
  FileDir d;
  write(d, sales(2));
  const OpenOptions reading{IndexLayout::Decimal, true};
  LoadedDatabase reader, secondReader, writer;
  load(reader, d.sales(), reading);
  load(secondReader, d.sales(), reading);
  load(writer, d.sales());
  EXPECT_EQ(reader.refusal, LoadRefusal::None);
  EXPECT_EQ(secondReader.refusal, LoadRefusal::None);
  EXPECT_EQ(writer.refusal, LoadRefusal::InUse);
  closeRecordFile(reader.db.indexFile);
  closeRecordFile(secondReader.db.indexFile);
  load(writer, d.sales());
  EXPECT_EQ(writer.refusal, LoadRefusal::None);
  load(reader, d.sales(), reading);
  EXPECT_EQ(reader.refusal, LoadRefusal::InUse);
}

TEST(ReadOnly, NoFileIsWrittenOrCreated) {
  FileDir d;
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.INX", decimalEntry(1) + endMarker(8));
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{IndexLayout::Decimal, true});
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  openDataFile(l.db, d.sales(), true);
  EXPECT_FALSE(d.exists("SALES.DTA"));
  EXPECT_EQ(readRecordAt(l.db.dataFile, 1), std::string(36, '\0'));  // a missing one reads as empty
  // Nothing can be written through a file opened for reading.
  l.db.index.changed = true;
  EXPECT_NE(failureOf([&] { rewriteIndexFile(l.db.indexFile, l.db.index); }), std::pair(0, 0));
  EXPECT_EQ(d.read("SALES.INX"), decimalEntry(1) + endMarker(8));

  FileDir none;
  none.write("SALES.HDR", headerFile(kFields));
  LoadedDatabase missing;
  load(missing, none.sales(), OpenOptions{IndexLayout::Decimal, true});
  EXPECT_FALSE(none.exists("SALES.INX"));
}

}  // namespace
}  // namespace tablorix::testing
