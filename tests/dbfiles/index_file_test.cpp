// The index file on disk: the layout probe, the load, the lock, and what a file that cannot be
// opened or read ends in.
#include "dbfiles/database_change.h"
#include "dbfiles/index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dbfiles/sales_index.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// The layout follows from the characters after the key. Two fields give a key of four characters,
// so four digits at positions 5 to 8 mean Decimal entries of 8; anything else, an empty file
// included, means Binary entries of 6. An end marker with digits in that place counts as Decimal
// too. Starting from Binary, the digits are not heeded and the layout stays.
TEST(IndexProbe, ChoosesTheLayoutFromTheFirstRecord) {
  struct Case {
    const char* what;
    std::string index;  // the file; absent when "missing"
    IndexLayout start;
    IndexLayout layout;
    int entryLength;
  };
  const std::string key = keyPart(kSalesFields, values(1));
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
    // The entry length is not known before the probe, so the file is opened with record length 0;
    // the probe then sets it.
    RecordFile f = openRecordFile(d.path("SALES.INX"), 0, FileRole::Index, systemFileCalls());
    EXPECT_EQ(probeIndexLayout(f, 2, c.start), c.layout) << c.what;
    EXPECT_EQ(f.recordLength, c.entryLength) << c.what;
    EXPECT_EQ(indexEntryLength(2, c.layout), c.entryLength) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), c.index) << c.what;  // a missing one is created empty
  }
}

// The end marker's position is kept as endPos, one past the last record's entry: 4 for three
// records. The junk behind the marker is as long as a whole entry, so it would show up as entry 5
// if loading went on.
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
  // The count told is of records, so it is one less than endPos.
  EXPECT_EQ(l.steps.lastCount(), 3);
  // The table has 4000 places and the end marker takes one of them, which leaves room for 3999
  // records. With endPos 4, 3996 places of 8 bytes are free.
  EXPECT_EQ(indexBytesFree(db.index), (4000L - 4) * 8);  // adding stops at 3999 records
}

// A Binary entry is the same four-character key followed by a two-byte number, and
// entryRecordNumber has to decode it by the table's layout.
TEST(IndexLoad, BinaryEntriesLoadWithTheirOwnLength) {
  FileDir d;
  write(d, sales(2, IndexLayout::Binary));
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.db.index.layout, IndexLayout::Binary);
  EXPECT_EQ(l.db.index.endPos, 3);
  EXPECT_EQ(entry(l.db, 2), keyPart(kSalesFields, values(2)) + binaryNumber(2));
  EXPECT_EQ(entryRecordNumber(l.db.index, entryAt(l.db.index, 2)), 2);
}

// Entries are read in blocks of 1000, and after each block the number of records so far is told,
// not counting the place of the end marker. With 999 records the marker is entry 1000 and one
// block is enough. With 1000 records it is entry 1001, so a second block is read and 999 is
// followed by 1000.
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
    // The largest database that loads: its last record is entry 3999 and the end marker fills
    // place 4000.
    if (c.records == 3999) {
      EXPECT_EQ(entry(l.db, 3999), decimalEntry(3999));
    }
  }
}

// With 4000 records the end marker would be entry 4001, past the end of the table, so it is not
// found, just as in a file that has none.
TEST(IndexLoad, AnIndexWithoutEndMarkerInTheFirst4000IsRefused) {
  struct Case {
    const char* what;
    std::function<void(const FileDir&)> prepare;
  };
  const std::vector<Case> cases = {
      {"4000 records", [](const FileDir& d) { write(d, sales(4000)); }},
      {"an empty index", [](const FileDir& d) {
         d.write("SALES.HDR", headerFile(kSalesFields));
         d.write("SALES.INX", "");
       }},
      {"no end marker", [](const FileDir& d) {
         write(d, sales(5));
         // Keeps the five entries of 8 bytes and cuts off the end marker behind them.
         d.write("SALES.INX", d.read("SALES.INX").substr(0, 5 * 8));
       }},
  };
  for (const auto& c : cases) {
    FileDir d;
    c.prepare(d);
    const std::string before = d.read("SALES.INX");
    LoadedDatabase l;
    load(l, d.sales());
    EXPECT_EQ(l.refusal, LoadRefusal::NoEndMarker) << c.what;
    // Without an end marker the count runs to the end of the table, so 3999 is told even for an
    // empty file.
    EXPECT_EQ(l.steps.lastCount(), 3999) << c.what;
    EXPECT_TRUE(l.steps.indexWasRead) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), before) << c.what;
  }
}

// openRecordFile by itself creates a missing index, as the probe test shows, so load has to refuse
// without leaving such a file behind, when opening for writing as well as for reading.
TEST(IndexLoad, AMissingIndexIsRefusedAndNotMade) {
  for (const bool readOnly : {false, true}) {
    FileDir d;
    d.write("SALES.HDR", headerFile(kSalesFields));
    LoadedDatabase l;
    load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, readOnly});
    EXPECT_EQ(l.refusal, LoadRefusal::MissingIndex) << readOnly;
    EXPECT_FALSE(l.steps.headerWasRead) << readOnly;  // refused before the counts
    EXPECT_EQ(l.db.indexFile.path, d.path("SALES.INX")) << readOnly;  // as the program spells it
    // A file object marked as missing may still count as open; what must not come back is an open
    // one that claims to have a file.
    EXPECT_FALSE(isOpen(l.db.indexFile) && !l.db.indexFile.missing) << readOnly;
    EXPECT_FALSE(d.exists("SALES.INX")) << readOnly;
    EXPECT_FALSE(d.exists("SALES.DTA")) << readOnly;
  }
}

// Goes through the steps of a load by hand, so that the file can change between the probe and the
// read of the entries.
TEST(IndexLoad, AnIndexThatShrinksAfterTheProbeIsRefused) {
  FileDir d;
  write(d, sales(3));
  RecordFile f = openRecordFile(d.path("SALES.INX"), 0, FileRole::Index, systemFileCalls());
  // The probe has to come first, since the table is made for the layout it finds.
  IndexTable t = makeIndexTable(2, probeIndexLayout(f, 2, IndexLayout::Decimal));
  // Cuts the file by its path while f still has it open, so the load meets an empty file after a
  // probe that saw three entries.
  fs::resize_file(d.dir.path / "SALES.INX", 0);
  RecordedSteps steps;
  EXPECT_EQ(loadIndexTable(f, t, steps), IndexLoad::NoEndMarker);
  EXPECT_EQ(fs::file_size(d.dir.path / "SALES.INX"), 0u);
}

// The lengths told are again one more than the widths: 0 + 1, 23 * 2 + 1 = 45 and 5 + 66 + 1 = 72.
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
    // The index has to exist, because a missing one is refused before the counts are told. Being
    // empty it would be refused for its lack of an end marker, so getting the header's refusal
    // shows that the header is judged first.
    d.write("SALES.INX", "");
    LoadedDatabase l;
    load(l, d.sales());
    EXPECT_EQ(l.refusal, c.refusal) << c.what;
    EXPECT_TRUE(l.steps.headerWasRead) << c.what;  // the counts are told before the refusal
    EXPECT_EQ(l.steps.fieldCount, c.fieldCount) << c.what;
    EXPECT_EQ(l.steps.recordLength, c.recordLength) << c.what;
    EXPECT_FALSE(l.steps.indexLoadingTold) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), "") << c.what;
  }
}

TEST(IndexLoad, FilesNamedInSmallLettersAreFound) {
  FileDir d;
  d.write("sales.hdr", headerFile({{"A", 5}}));
  // With one field the key has two characters, "x ", and a Decimal entry is 2 + 4 = 6 long. The
  // same length means Binary for two fields, so an entry length says nothing without the field
  // count.
  d.write("Sales.Inx", "x 0001" + endMarker(6));
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  EXPECT_EQ(l.db.fields.count, 1);
  EXPECT_EQ(l.db.index.endPos, 2);
  // The path kept is the spelling found on disk, not the name asked for.
  EXPECT_EQ(l.db.indexFile.path, d.path("Sales.Inx"));
}

// Loads twice into the same object. Nothing of the first database may remain: not its second
// field, nor its entries 2 to 4.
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
  // The key "x1" followed by record number 0001.
  EXPECT_EQ(entry(l.db, 1), "x10001");
}

TEST(IndexFile, AnIndexFileThatCannotBeOpenedIsAFailure) {
  for (const SpoiledFile& c : spoiledFiles()) {
    FileDir d;
    write(d, sales(2));
    const std::string before = d.read("SALES.INX");
    c.spoil(d.dir.path / "SALES.INX");
    ObeyFilePermissions obey;
    LoadedDatabase l;
    EXPECT_EQ(failureOf([&] { load(l, d.sales()); }), failedAt(c.code, site::IndexOpen)) << c.what;
    // What is not a regular file has no earlier content to compare. For the other cases the mode
    // is first set back to a readable one.
    if (c.code != failure_code::NotARegularFile) {
      chmod(d.path("SALES.INX").c_str(), 0644);
      EXPECT_EQ(d.read("SALES.INX"), before) << c.what;
    }
  }
}

// The calls of a load on the index file, in their order: its open, its lock, the read of the
// probe, the read of the entries.
TEST(IndexFile, AFailingCallOfTheLoadIsAFailureAndChangesNothing) {
  using Call = FaultPlan::Call;
  // The number after the call's kind says which call of that kind fails. Both reads are Pread
  // calls, so 1 hits the probe and 2 the entries.
  const FailingCall cases[] = {
      {"the open", FaultPlan::failingCall(Call::Open, 1, EIO), {EIO, site::IndexOpen}},
      {"the lock", FaultPlan::failingCall(Call::Flock, 1, EIO), {EIO, site::IndexLock}},
      {"the probe's read", FaultPlan::failingCall(Call::Pread, 1, EIO), {EIO, site::IndexRead}},
      {"the entries' read", FaultPlan::failingCall(Call::Pread, 2, EIO), {EIO, site::IndexRead}},
  };
  for (const bool readOnly : {false, true}) {
    for (const auto& c : cases) {
      FileDir d;
      write(d, sales(3));
      const std::string index = d.read("SALES.INX");
      // A plan counts the calls made through it, so each run gets its own copy and starts counting
      // afresh.
      FaultPlan plan = c.plan;
      LoadedDatabase l;
      EXPECT_EQ(failureOf([&] { load(l, d.sales(), OpenOptions{plan, IndexLayout::Decimal, readOnly}); }), c.failure)
          << c.what << readOnly;
      EXPECT_EQ(d.read("SALES.INX"), index) << c.what << readOnly;
      EXPECT_FALSE(d.exists("SALES.INX.JOURNAL")) << c.what << readOnly;
    }
  }
}

// The lock is taken with flock, which belongs to the open file and not to the process. That is why
// two loads inside this one test compete like two running programs.
TEST(IndexLock, ASecondLoadOfTheSameDatabaseIsRefused) {
  FileDir d;
  write(d, sales(2));
  LoadedDatabase first;
  load(first, d.sales());
  const std::string header = d.read("SALES.HDR");
  const std::string index = d.read("SALES.INX");
  const std::string data = d.read("SALES.DTA");

  LoadedDatabase second;
  load(second, d.sales());
  EXPECT_EQ(second.refusal, LoadRefusal::InUse);
  EXPECT_FALSE(second.steps.headerWasRead);  // refused before the counts
  // A refused load must not keep the index open.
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
  // Two records and the end marker at 3: the refused attempt in between has changed nothing for
  // the next load.
  EXPECT_EQ(third.db.index.endPos, 3);
}

// Readers take a shared lock and a writer an exclusive one. A single remaining reader keeps the
// writer out, so both are closed before the writer tries again; after that the writer keeps the
// reader out.
TEST(IndexLock, ReadersShareTheLockAndAWriterHoldsItAlone) {
  FileDir d;
  write(d, sales(2));
  const OpenOptions reading{systemFileCalls(), IndexLayout::Decimal, true};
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
  d.write("SALES.HDR", headerFile(kSalesFields));
  d.write("SALES.INX", decimalEntry(1) + endMarker(8));
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  // The data file does not exist here. Opened for reading it is not created, and record 1 comes
  // back as 36 zero bytes, the record length of 20 + 15 + 1.
  openDataFile(l.db, true);
  EXPECT_FALSE(d.exists("SALES.DTA"));
  EXPECT_EQ(readRecordAt(l.db.dataFile, 1), std::string(36, '\0'));  // a missing one reads as empty
  // Nothing can be written through a file opened for reading.
  l.db.index.changed = true;
  // The index has just been marked as changed, so the rewrite has work to do and must fail. Any
  // code but 0, which stands for no failure, will do.
  EXPECT_NE(failureOf([&] { rewriteIndex(l.db); }).first, 0);
  EXPECT_EQ(d.read("SALES.INX"), decimalEntry(1) + endMarker(8));
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));

  // A read-only load of a database without an index must not create one either.
  FileDir none;
  none.write("SALES.HDR", headerFile(kSalesFields));
  LoadedDatabase missing;
  load(missing, none.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_FALSE(none.exists("SALES.INX"));
}

}  // namespace
}  // namespace tablorix::testing
