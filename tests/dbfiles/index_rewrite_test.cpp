// The rewrite of the index file through its journal: what it writes, and what a crash, a
// failing disk or a replaced file at any of its steps leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dbfiles/database_change.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_room.h"
#include "dbfiles/sales_index.h"
#include "dbfiles/step_crash.h"
#include "harness/power_cut_states.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// A loaded SALES whose index file writes and syncs through a plan.
void planFaults(LoadedSales& s, FaultPlan& plan) { s.l.db.indexFile.calls = &plan; }

TEST(IndexRewrite, NothingIsWrittenWhenNothingChanged) {
  LoadedSales s(sales(3));
  FaultPlan counter;
  planFaults(s, counter);
  rewriteIndex(s.l.db);
  EXPECT_EQ(counter.trace, "");
  EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL"));
}

TEST(IndexRewrite, WritesEntriesUpToTheEndMarkerAndLeavesTheRestAlone) {
  const std::string after = "JUNK0001JUNK0002JUNK0003";
  LoadedSales s(sales(6, IndexLayout::Decimal, after));
  const FieldTable& fields = s.l.db.fields;
  setEntryKeys(s.index(), 2, fields, texts({"Smith", "Boston"}));
  markEntryDeleted(s.index(), 5);
  appendIndexEntry(s.index(), 7);
  setEntryKeys(s.index(), 7, fields, texts({"Smith", "Boston"}));
  chmod(s.d.path("SALES.INX").c_str(), 0640);
  struct stat before {};
  stat(s.d.path("SALES.INX").c_str(), &before);
  link(s.d.path("SALES.INX").c_str(), s.d.path("OTHER.INX").c_str());
  FaultPlan counter;
  planFaults(s, counter);
  rewriteIndex(s.l.db);

  std::string expected;
  for (int n = 1; n <= 6; ++n) expected += decimalEntry(n);
  expected.replace(8, 4, "SmBo");
  expected[4 * 8] = '/';
  expected += "SmBo0007" + endMarker(8) + after.substr(8);
  EXPECT_EQ(s.d.read("SALES.INX"), expected);
  // The journal's directory entry, the journal and its sync, then the index and its sync: every
  // write reaches the disk before the next step. The journal's removal is not synced: one a
  // power cut brings back is finished again, which changes nothing.
  EXPECT_EQ(counter.trace, "swsws");
  EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL"));
  // The file written is the same file, with its mode and its other names.
  struct stat now {};
  stat(s.d.path("SALES.INX").c_str(), &now);
  EXPECT_EQ(now.st_ino, before.st_ino);
  EXPECT_EQ(now.st_mode, before.st_mode);
  EXPECT_EQ(now.st_nlink, 2u);
  EXPECT_EQ(s.d.read("OTHER.INX"), expected);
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
    appendIndexEntry(s.index(), n);
    setEntryKeys(s.index(), n, fields, texts(values(n)));
  }
  for (int n = 1; n <= 7; ++n) c.expected += s.entry(n);
  c.expected += endMarker(8);
  return c;
}

DatabaseSpec crashSales() { return sales(5, IndexLayout::Decimal, "JUNK9999"); }

// The entries a load of the file gives: the records up to the end marker.
std::string entriesOf(const std::string& file) { return file.substr(0, file.find('\\') + 8); }

// Opens the database as the editor does, which finishes a rewrite cut short, and checks that
// the file holds exactly the old index or exactly the new one, and that no journal is left.
void expectOldOrNewIndex(const FileDir& d, const CrashCase& c, const std::string& what) {
  LoadedDatabase later;
  load(later, d.sales());
  ASSERT_EQ(later.refusal, LoadRefusal::None) << what << ": the index no longer loads";
  const std::string file = d.read("SALES.INX");
  EXPECT_TRUE(file == c.old || file == c.expected) << what << ": the file is a mix of old and new";
  EXPECT_EQ(later.db.index.entries, entriesOf(file)) << what;
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL")) << what;
}

// What a reader finds after a rewrite cut short: the index whole, old or new, or a refusal;
// it writes nothing.
void expectReaderSeesNoMix(const FileDir& d, const CrashCase& c, const std::string& what) {
  const std::string index = d.read("SALES.INX");
  const bool hadJournal = d.exists("SALES.INX.JOURNAL");
  const std::string journal = d.read("SALES.INX.JOURNAL");
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  if (reader.refusal != LoadRefusal::UnfinishedRewrite && reader.refusal != LoadRefusal::UnfinishedEditing) {
    ASSERT_EQ(reader.refusal, LoadRefusal::None) << what;
    const std::string& loaded = reader.db.index.entries;
    EXPECT_TRUE(loaded == entriesOf(c.old) || loaded == entriesOf(c.expected)) << what << ": a reader loads a mix";
  }
  EXPECT_EQ(d.read("SALES.INX"), index) << what;
  EXPECT_EQ(d.exists("SALES.INX.JOURNAL"), hadJournal) << what;
  EXPECT_EQ(d.read("SALES.INX.JOURNAL"), journal) << what;
}

// Every write (cut after so many bytes) and every sync of a rewrite, and of the open that
// finishes it, to crash at.
struct CrashPoint {
  int write = 0;
  long bytes = 0;
  int sync = 0;
};
std::string described(const CrashPoint& p) {
  return p.write != 0 ? "a crash at write " + std::to_string(p.write) + " after " + std::to_string(p.bytes) + " bytes"
                      : "a crash at sync " + std::to_string(p.sync);
}
std::vector<CrashPoint> crashPoints(int writes, int syncs) {
  std::vector<CrashPoint> points;
  for (int w = 1; w <= writes; ++w)
    for (long bytes : {0L, 1L, 4L, 8L, 12L, 44L, 52L, 63L, 64L, 80L, 111L, 112L}) points.push_back({w, bytes, 0});
  for (int s = 1; s <= syncs; ++s) points.push_back({0, 0, s});
  return points;
}
FaultPlan crashAt(const CrashPoint& p) { return FaultPlan{p.write, p.bytes, FaultPlan::Outcome::Crash, p.sync}; }

TEST(IndexRewrite, ACrashAtAnyWriteOrSyncLeavesExactlyTheOldOrTheNewIndex) {
  LoadedSales whole(crashSales());
  const CrashCase c = changeForCrash(whole);
  FaultPlan counter;
  planFaults(whole, counter);
  rewriteIndex(whole.l.db);
  EXPECT_EQ(whole.d.read("SALES.INX"), c.expected);

  for (const CrashPoint& rewrite : crashPoints(counter.writes, counter.syncs)) {
    // After the crash the next open finishes what the crash cut short; that open may itself
    // crash at any of its writes and syncs, and the one after it finishes the work.
    std::vector<CrashPoint> recoveries = crashPoints(1, 2);
    recoveries.insert(recoveries.begin(), CrashPoint{});  // the next open runs to its end
    for (const CrashPoint& recovery : recoveries) {
      const std::string what = described(rewrite) + ", then " + (recovery.write || recovery.sync ? described(recovery) : "an open");
      LoadedSales s(crashSales());
      changeForCrash(s);
      FaultPlan crash = crashAt(rewrite);
      planFaults(s, crash);
      EXPECT_THROW(rewriteIndex(s.l.db), SimulatedCrash) << what;
      closeRecordFile(s.l.db.indexFile);
      expectReaderSeesNoMix(s.d, c, what);
      FaultPlan crashAgain = crashAt(recovery);
      LoadedDatabase next;
      try {
        load(next, s.d.sales(), OpenOptions{crashAgain, IndexLayout::Decimal, false});
      } catch (const SimulatedCrash&) {
        EXPECT_TRUE(recovery.write != 0 || recovery.sync != 0) << what;
      }
      closeRecordFile(next.db.indexFile);
      expectOldOrNewIndex(s.d, c, what);
    }
  }
}

TEST(IndexRewrite, AFailingWriteOrSyncIsAFailureAndLeavesTheOldOrTheNewIndex) {
  struct Case {
    FaultPlan plan;
    std::pair<int, FailureSite> failure;
    bool journalLeft;  // the index may be part new: the next open finishes it
  };
  const std::vector<Case> cases = {
      {{1, 0, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::IndexWrite}, false},   // the journal
      {{1, 70, FaultPlan::Outcome::Fails, 0, ENOSPC}, {ENOSPC, site::IndexWrite}, false},
      {{2, 0, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::IndexWrite}, true},          // the index
      {{2, 10, FaultPlan::Outcome::Fails, 0, EIO}, {EIO, site::IndexWrite}, true},
      {{2, 10, FaultPlan::Outcome::ShortCount, 0, EIO}, {0, {}}, false},                    // goes on
      {{0, 0, FaultPlan::Outcome::Fails, 1, EIO}, {EIO, site::IndexSync}, false},          // the directory
      {{0, 0, FaultPlan::Outcome::Fails, 2, EIO}, {EIO, site::IndexSync}, false},          // the journal
      {{0, 0, FaultPlan::Outcome::Fails, 3, EIO}, {EIO, site::IndexSync}, true},           // the index
  };
  for (const auto& k : cases) {
    LoadedSales s(crashSales());
    const CrashCase c = changeForCrash(s);
    FaultPlan plan = k.plan;
    planFaults(s, plan);
    const std::string what = "write " + std::to_string(k.plan.write) + ", sync " + std::to_string(k.plan.sync);
    EXPECT_EQ(failureOf([&] { rewriteIndex(s.l.db); }), k.failure) << what;
    EXPECT_EQ(s.d.exists("SALES.INX.JOURNAL"), k.journalLeft) << what;
    if (!k.journalLeft) {
      const std::string file = s.d.read("SALES.INX");
      EXPECT_TRUE(file == c.old || file == c.expected) << what;
    }
    closeRecordFile(s.l.db.indexFile);
    expectOldOrNewIndex(s.d, c, what);
  }
}

// The other calls of a rewrite, in their order: the journal's open, its directory's, its mode;
// then, once the index is written, the journal's removal.
TEST(IndexRewrite, AFailingOpenModeChangeOrRemovalIsAFailureAndLeavesTheOldOrTheNewIndex) {
  using Call = FaultPlan::Call;
  FaultPlan cutAndKept{2, 10, FaultPlan::Outcome::Fails};  // the index write, past the old end,
  cutAndKept.failing = Call::Ftruncate;                    // which cannot be taken back
  const struct {
    const char* what;
    FaultPlan plan;
    std::pair<int, FailureSite> failure;
    bool journalLeft;
  } cases[] = {
      {"the journal's open", FaultPlan::failingCall(Call::Open, 1, ENOSPC), {ENOSPC, site::IndexOpen}, false},
      {"the open of its directory", FaultPlan::failingCall(Call::Open, 2, EIO), {EIO, site::IndexSync}, false},
      {"the journal's mode", FaultPlan::failingCall(Call::Fchmod, 1, EIO), {EIO, site::IndexWrite}, false},
      {"the index write cut short", cutAndKept, {EIO, site::IndexWrite}, true},
      {"the journal's removal", FaultPlan::failingCall(Call::Unlink, 1, EIO), {EIO, site::IndexWrite}, true},
  };
  for (const auto& k : cases) {
    LoadedSales s(crashSales());
    const CrashCase c = changeForCrash(s);
    FaultPlan plan = k.plan;
    planFaults(s, plan);
    EXPECT_EQ(failureOf([&] { rewriteIndex(s.l.db); }), k.failure) << k.what;
    EXPECT_EQ(s.d.exists("SALES.INX.JOURNAL"), k.journalLeft) << k.what;
    if (!k.journalLeft) {
      const std::string file = s.d.read("SALES.INX");
      EXPECT_TRUE(file == c.old || file == c.expected) << k.what;
    }
    closeRecordFile(s.l.db.indexFile);
    expectOldOrNewIndex(s.d, c, k.what);
  }
}

TEST(IndexRewrite, AFileSizeLimitIsAFailureWithTheFileUnchanged) {
  LoadedSales s(sales(3));
  appendIndexEntry(s.index(), 4);
  setEntryKeys(s.index(), 4, s.l.db.fields, texts(values(4)));
  const std::string before = s.d.read("SALES.INX");
  std::pair<int, FailureSite> failure;
  {
    FileSizeLimit limit(static_cast<long>(before.size()) + 3);
    failure = failureOf([&] { rewriteIndex(s.l.db); });
  }
  EXPECT_EQ(failure, failedAt(EFBIG, site::IndexWrite));
  EXPECT_EQ(s.d.read("SALES.INX"), before);
  EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL"));
}

// The room an editor keeps for the rewrite: blocks of an empty file, written with the journal,
// which then takes the journal's name. No file is made and no block asked of the disk, and
// neither room nor journal is left.
TEST(IndexRewrite, TheJournalIsWrittenIntoTheRoomKeptForIt) {
  using Call = FaultPlan::Call;
  LoadedSales s(crashSales());
  const CrashCase c = changeForCrash(s);
  RecordFile room;
  ASSERT_TRUE(reserveIndexRoom(room, s.l.db.indexFile, s.index()));
  struct stat kept {};
  ASSERT_EQ(stat(s.d.path("SALES.INX.ROOM").c_str(), &kept), 0);
  EXPECT_EQ(kept.st_size, 0);
  EXPECT_GT(kept.st_blocks, 0);
  FaultPlan counter;
  planFaults(s, counter);
  room.calls = &counter;
  rewriteIndex(s.l.db, &room);
  EXPECT_EQ(s.d.read("SALES.INX"), c.expected);
  // The journal and its sync, its name (whose loss leaves the room, which the next open settles
  // to the same index: no sync of the directory), then as without the room.
  EXPECT_EQ(counter.trace, "wsws");
  EXPECT_EQ(counter.madeOf(Call::Open), 0);  // no file made, no directory opened
  EXPECT_FALSE(s.d.exists("SALES.INX.ROOM"));
  EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL"));
  releaseIndexRoom(room);  // taken: nothing to remove
  EXPECT_FALSE(s.d.exists("SALES.INX.ROOM"));
}

// Where the disk cannot allocate without writing, the room is zeros; where it cannot be had at
// all, there is none, and the caller is told.
TEST(IndexRewrite, TheRoomIsZerosWhereBlocksCannotBeAllocatedAndNoneWhereThereIsNoRoom) {
  using Call = FaultPlan::Call;
  {
    LoadedSales s(crashSales());
    const CrashCase c = changeForCrash(s);
    FaultPlan noAllocation = FaultPlan::failingCall(Call::Fallocate, 1, EOPNOTSUPP);
    planFaults(s, noAllocation);
    RecordFile room;
    ASSERT_TRUE(reserveIndexRoom(room, s.l.db.indexFile, s.index()));
    const std::string zeros = s.d.read("SALES.INX.ROOM");
    EXPECT_GE(zeros.size(), 7u * 8 + 48);
    EXPECT_EQ(zeros.find_first_not_of('\0'), std::string::npos);
    rewriteIndex(s.l.db, &room);
    EXPECT_EQ(s.d.read("SALES.INX"), c.expected);
    EXPECT_FALSE(s.d.exists("SALES.INX.ROOM"));
  }
  for (const FaultPlan& plan :
       {FaultPlan::failingCall(Call::Fallocate, 1, ENOSPC), FaultPlan::failingCall(Call::Open, 1, EACCES)}) {
    LoadedSales s(crashSales());
    FaultPlan p = plan;
    planFaults(s, p);
    RecordFile room;
    EXPECT_FALSE(reserveIndexRoom(room, s.l.db.indexFile, s.index()));
    releaseIndexRoom(room);
    EXPECT_FALSE(s.d.exists("SALES.INX.ROOM"));
  }
}

// A kill at any step of a rewrite through the room leaves the old index or the new one, and
// the next open takes away what is left of the room.
TEST(IndexRewrite, AKillAtAnyStepOfARewriteThroughTheRoomLeavesTheOldOrTheNewIndex) {
  LoadedSales whole(crashSales());
  const CrashCase c = changeForCrash(whole);
  int oldSeen = 0, newSeen = 0;
  for (const bool afterTheCall : {false, true}) {
    for (int step = 1;; ++step) {
      const std::string what =
          std::string("a kill ") + (afterTheCall ? "after" : "before") + " step " + std::to_string(step);
      LoadedSales s(crashSales());
      changeForCrash(s);
      RecordFile room;
      ASSERT_TRUE(reserveIndexRoom(room, s.l.db.indexFile, s.index()));
      StepCrash crash;
      crash.crashAt = step;
      crash.afterTheCall = afterTheCall;
      s.l.db.indexFile.calls = room.calls = &crash;
      bool crashed = false;
      try {
        rewriteIndex(s.l.db, &room);
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      closeRecordFile(s.l.db.indexFile);
      closeRecordFile(room);
      expectReaderSeesNoMix(s.d, c, what);
      expectOldOrNewIndex(s.d, c, what);
      EXPECT_FALSE(s.d.exists("SALES.INX.ROOM")) << what;
      ++(s.d.read("SALES.INX") == c.old ? oldSeen : newSeen);
      if (!crashed) break;
    }
  }
  EXPECT_GT(oldSeen, 4);
  EXPECT_GT(newSeen, 4);
}

// Every call of a rewrite through the room made to fail, and every write and sync with a full
// disk: whatever it stops, the next open finds the old index or the new one, with neither
// journal nor room left.
TEST(IndexRewrite, AFailingCallOfARewriteThroughTheRoomLeavesTheOldOrTheNewIndex) {
  FaultPlan counter;
  {
    LoadedSales s(crashSales());
    changeForCrash(s);
    planFaults(s, counter);
    RecordFile room;
    ASSERT_TRUE(reserveIndexRoom(room, s.l.db.indexFile, s.index()));
    rewriteIndex(s.l.db, &room);
  }
  for (auto& [what, plan] : everyFailingCall(counter, {ENOSPC}, {9})) {
    LoadedSales s(crashSales());
    const CrashCase c = changeForCrash(s);
    planFaults(s, plan);
    RecordFile room;
    const bool reserved = reserveIndexRoom(room, s.l.db.indexFile, s.index());
    const auto failure = failureOf([&] { rewriteIndex(s.l.db, reserved ? &room : nullptr); });
    if (reserved && failure.first == 0) {
      EXPECT_EQ(s.d.read("SALES.INX"), c.expected) << what;
    }
    releaseIndexRoom(room);
    closeRecordFile(s.l.db.indexFile);
    expectOldOrNewIndex(s.d, c, what);
    EXPECT_FALSE(s.d.exists("SALES.INX.ROOM")) << what;
  }
}

// On a disk that is full the room is what the rewrite needs: the journal in it, and what it
// gives back for the index file's growth. Without it the same rewrite fails.
TEST(IndexRewrite, OnAFullDiskTheRoomKeptIsEnoughForTheIndex) {
  FileDir d;
  SmallDisk disk(d.dir.path / "disk", 64 * 1024);
  if (!disk.mounted) GTEST_SKIP() << disk.why;
  const std::string name = (disk.path / "SALES").string();
  for (const bool withRoom : {true, false}) {
    SCOPED_TRACE(withRoom ? "with the room" : "without it");
    writeDatabase(disk.path.string(), sales(3));
    const std::string old = d.read("disk/SALES.INX");
    LoadedDatabase l;
    load(l, name);
    RecordFile room;
    if (withRoom) {
      ASSERT_TRUE(reserveIndexRoom(room, l.db.indexFile, l.db.index));
    }
    // Enough entries for the index file to need a block more, each with its room first.
    for (int n = 4; n <= 600; ++n) {
      if (withRoom) {
        ASSERT_TRUE(reserveIndexRoom(room, l.db.indexFile, l.db.index, 1));
      }
      setEntryKeys(l.db.index, appendIndexEntry(l.db.index, n), l.db.fields, texts(values(n)));
    }
    EXPECT_GT(fillDisk(disk.path / "filler"), 0);
    const auto failure = failureOf([&] { rewriteIndex(l.db, withRoom ? &room : nullptr); });
    closeRecordFile(l.db.indexFile);
    if (withRoom) {
      EXPECT_EQ(failure.first, 0);
      EXPECT_EQ(d.read("disk/SALES.INX"), l.db.index.entries);
    } else {
      EXPECT_EQ(failure.first, ENOSPC);
      EXPECT_EQ(d.read("disk/SALES.INX"), old);
    }
    EXPECT_FALSE(d.exists("disk/SALES.INX.JOURNAL"));
    releaseIndexRoom(room);
    for (const auto& e : fs::directory_iterator(disk.path)) fs::remove(e.path());
  }
}

// A journal as a rewrite cut short after its journal leaves it, for SALES of three records.
struct CutShort {
  FileDir d;
  std::string old, expected;
  CutShort() {
    write(d, sales(3));
    old = d.read("SALES.INX");
    LoadedDatabase l;
    load(l, d.sales());
    markEntryDeleted(l.db.index, 2);
    expected = l.db.index.entries;
    FaultPlan crash{2, 8, FaultPlan::Outcome::Crash};  // the index write, after one entry
    l.db.indexFile.calls = &crash;
    EXPECT_THROW(rewriteIndex(l.db), SimulatedCrash);
  }
};

TEST(IndexJournal, AReaderIsRefusedAndTheEditorFinishesTheRewrite) {
  CutShort cut;
  const std::string journal = cut.d.read("SALES.INX.JOURNAL");
  LoadedDatabase reader;
  load(reader, cut.d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedRewrite);
  EXPECT_FALSE(reader.steps.headerWasRead);
  EXPECT_EQ(cut.d.read("SALES.INX.JOURNAL"), journal);
  closeRecordFile(reader.db.indexFile);

  LoadedDatabase editor;
  load(editor, cut.d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_EQ(editor.db.index.entries, cut.expected);
  EXPECT_FALSE(cut.d.exists("SALES.INX.JOURNAL"));
}

// The open that finishes a rewrite cut short: the journal's open, its read, its removal.
TEST(IndexJournal, AFailureWhileTheRewriteIsFinishedLeavesItToTheNextOpen) {
  using Call = FaultPlan::Call;
  const FailingCall cases[] = {
      {"the journal's open", FaultPlan::failingCall(Call::Open, 2, EIO), {EIO, site::IndexOpen}},
      {"the journal's read", FaultPlan::failingCall(Call::Pread, 1, EIO), {EIO, site::IndexRead}},
      {"the journal's removal", FaultPlan::failingCall(Call::Unlink, 1, EIO), {EIO, site::IndexWrite}},
  };
  for (const auto& c : cases) {
    CutShort cut;
    const std::string journal = cut.d.read("SALES.INX.JOURNAL");
    FaultPlan plan = c.plan;
    LoadedDatabase failing;
    EXPECT_EQ(failureOf([&] { load(failing, cut.d.sales(), OpenOptions{plan, IndexLayout::Decimal, false}); }),
              c.failure)
        << c.what;
    closeRecordFile(failing.db.indexFile);
    EXPECT_EQ(cut.d.read("SALES.INX.JOURNAL"), journal) << c.what;
    LoadedDatabase editor;
    load(editor, cut.d.sales());
    EXPECT_EQ(editor.db.index.entries, cut.expected) << c.what;
    EXPECT_FALSE(cut.d.exists("SALES.INX.JOURNAL")) << c.what;
  }
}

TEST(IndexJournal, AJournalCutShortOrDamagedIsNotUsed) {
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> cases = {
      {"empty", [](const std::string&) { return std::string(); }},
      {"without its last byte", [](const std::string& j) { return j.substr(0, j.size() - 1); }},
      {"an entry changed", [](const std::string& j) { return "X" + j.substr(1); }},
      {"an entry more", [](const std::string& j) { return "Name0004" + j; }},
      {"its length changed", [](const std::string& j) {
         std::string k = j;
         k[k.size() - 20] = '9';  // the last digit of the length
         return k;
       }},
  };
  for (const auto& [what, spoil] : cases) {
    CutShort cut;
    cut.d.write("SALES.INX.JOURNAL", spoil(cut.d.read("SALES.INX.JOURNAL")));
    cut.d.write("SALES.INX", cut.old);  // as it was when the journal was being written
    LoadedDatabase reader;
    load(reader, cut.d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(reader.refusal, LoadRefusal::None) << what;
    EXPECT_EQ(reader.db.index.entries, cut.old) << what;
    closeRecordFile(reader.db.indexFile);
    LoadedDatabase editor;
    load(editor, cut.d.sales());
    EXPECT_EQ(editor.db.index.entries, cut.old) << what;
    EXPECT_EQ(cut.d.read("SALES.INX"), cut.old) << what;
    EXPECT_FALSE(cut.d.exists("SALES.INX.JOURNAL")) << what;
  }
}

TEST(IndexJournal, AJournalAnotherUserLeftIsAFailure) {
  // Whoever may write the directory could leave a journal that puts anything into the index.
  const struct {
    uid_t journalOwner, indexOwner;
    bool used;
  } cases[] = {{0, 0, true}, {1000, 1000, true}, {1000, 0, false}, {1001, 1000, false}};
  for (const auto& c : cases) {
    CutShort cut;
    chown(cut.d.path("SALES.INX").c_str(), c.indexOwner, c.indexOwner);
    chown(cut.d.path("SALES.INX.JOURNAL").c_str(), c.journalOwner, c.journalOwner);
    const std::string what = "journal of " + std::to_string(c.journalOwner) + ", index of " + std::to_string(c.indexOwner);
    LoadedDatabase editor;
    try {
      load(editor, cut.d.sales());
      EXPECT_TRUE(c.used) << what;
      EXPECT_EQ(editor.db.index.entries, cut.expected) << what;
    } catch (const Failure& f) {
      EXPECT_FALSE(c.used) << what;
      EXPECT_EQ(f.code, failure_code::ForeignJournal) << what;
      EXPECT_EQ(f.file, cut.d.path("SALES.INX.JOURNAL")) << what;
      EXPECT_TRUE(cut.d.exists("SALES.INX.JOURNAL")) << what;
    }
  }
}

TEST(IndexRewrite, AnIndexReplacedWhileOpenIsNotWrittenAndTheNewIndexIsKeptBeside) {
  const struct {
    const char* what;
    std::function<void(const FileDir&)> replace;
  } cases[] = {
      {"a copy renamed over it",
       [](const FileDir& d) {
         d.write("COPY.INX", d.read("SALES.INX"));
         fs::rename(d.dir.path / "COPY.INX", d.dir.path / "SALES.INX");
       }},
      {"removed", [](const FileDir& d) { fs::remove(d.dir.path / "SALES.INX"); }},
      {"renamed away", [](const FileDir& d) { fs::rename(d.dir.path / "SALES.INX", d.dir.path / "OLD.INX"); }},
  };
  for (const auto& c : cases) {
    LoadedSales s(sales(3, IndexLayout::Decimal, "JUNK0009"));
    markEntryDeleted(s.index(), 2);
    chmod(s.d.path("SALES.INX").c_str(), 0604);
    const std::string old = s.d.read("SALES.INX");
    c.replace(s.d);
    const std::string there = s.d.read("SALES.INX");
    try {
      rewriteIndex(s.l.db);
      ADD_FAILURE() << c.what << ": written";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, failure_code::FileReplaced) << c.what;
      EXPECT_EQ(f.location, site::IndexWrite) << c.what;
      EXPECT_EQ(f.file, s.d.path("SALES.INX")) << c.what;
      EXPECT_EQ(f.keptIn, s.d.path("SALES.INX.SAVED")) << c.what;
    }
    EXPECT_EQ(s.d.read("SALES.INX"), there) << c.what;
    // The copy is the index file as the rewrite would have left it.
    EXPECT_EQ(s.d.read("SALES.INX.SAVED"), s.index().entries + "JUNK0009") << c.what;
    EXPECT_EQ(fs::status(s.d.dir.path / "SALES.INX.SAVED").permissions(), fs::perms(0604)) << c.what;
    EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL")) << c.what;
    if (s.d.exists("OLD.INX")) {
      EXPECT_EQ(s.d.read("OLD.INX"), old) << c.what;
    }
  }
}

TEST(IndexRewrite, ACopyThatCannotBeMadeWholeIsNotLeftBehind) {
  using Call = FaultPlan::Call;
  const struct {
    const char* what;
    FaultPlan plan;
  } cases[] = {
      {"its open", FaultPlan::failingCall(Call::Open, 1, ENOSPC)},
      {"its mode", FaultPlan::failingCall(Call::Fchmod, 1, EIO)},
      {"its write", FaultPlan{1, 5, FaultPlan::Outcome::Fails, 0, ENOSPC}},
      {"its sync", FaultPlan{0, 0, FaultPlan::Outcome::Fails, 1, EIO}},
      {"its name's sync", FaultPlan{0, 0, FaultPlan::Outcome::Fails, 2, EIO}},
      {"its link", FaultPlan::failingCall(Call::Link, 1, EIO)},
  };
  for (const auto& c : cases) {
    LoadedSales s(sales(3));
    markEntryDeleted(s.index(), 2);
    s.d.write("COPY.INX", s.d.read("SALES.INX"));
    fs::rename(s.d.dir.path / "COPY.INX", s.d.dir.path / "SALES.INX");
    FaultPlan plan = c.plan;
    planFaults(s, plan);
    try {
      rewriteIndex(s.l.db);
      ADD_FAILURE() << c.what << ": written";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, failure_code::FileReplaced) << c.what;
      EXPECT_EQ(f.keptIn, "") << c.what;
    }
    EXPECT_FALSE(s.d.exists("SALES.INX.SAVED")) << c.what;
    EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL")) << c.what;
  }
}

TEST(IndexRewrite, ACopyKeptEarlierIsNotOverwritten) {
  LoadedSales s(sales(3));
  markEntryDeleted(s.index(), 2);
  s.d.write("SALES.INX.SAVED", "earlier");
  s.d.write("COPY.INX", s.d.read("SALES.INX"));
  fs::rename(s.d.dir.path / "COPY.INX", s.d.dir.path / "SALES.INX");
  try {
    rewriteIndex(s.l.db);
  } catch (const Failure& f) {
    EXPECT_EQ(f.keptIn, s.d.path("SALES.INX.SAVED.2"));
  }
  EXPECT_EQ(s.d.read("SALES.INX.SAVED"), "earlier");
  EXPECT_EQ(s.d.read("SALES.INX.SAVED.2"), s.index().entries);
}

// The copy kept beside an index replaced takes its .SAVED name (the first free one) only once it
// is whole and synced: a kill at any call of the rewrite, or a power cut at any point of it,
// leaves no part of a copy under a .SAVED name, and the next open removes what is left of one
// being made.
TEST(IndexRewrite, TheCopyKeptBesideAReplacedIndexTakesItsNameOnlyOnceWhole) {
  const std::string being = "SALES.INX.SAVED.~NEW~";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier copy there" : "no copy there");
    std::string kept;
    const auto replaced = [&] {
      auto s = std::make_unique<LoadedSales>(sales(3));
      markEntryDeleted(s->index(), 2);
      kept = s->index().entries;
      if (earlier) s->d.write("SALES.INX.SAVED", "earlier");
      s->d.write("COPY.INX", s->d.read("SALES.INX"));
      fs::rename(s->d.dir.path / "COPY.INX", s->d.dir.path / "SALES.INX");
      return s;
    };
    const auto expectNoPartialCopy = [&](const DirectoryFiles& f, const std::string& what) {
      for (const auto& [name, e] : f.names)
        if (name.starts_with("SALES.INX.SAVED") && name != being) {
          EXPECT_EQ(e.bytes, earlier && name == "SALES.INX.SAVED" ? "earlier" : kept)
              << what << ": " << name << " holds a part of a copy\n" << f.listing();
        }
    };
    // The next writer's open takes away the copy being made, and leaves those named.
    const auto expectSettledAfterwards = [&](const DirectoryFiles& f, const std::string& what) {
      FileDir next;
      f.writeInto(next.dir.path);
      LoadedDatabase l;
      load(l, next.sales());
      EXPECT_EQ(l.refusal, LoadRefusal::None) << what;
      EXPECT_FALSE(next.exists(being)) << what;
      expectNoPartialCopy(DirectoryFiles::of(next.dir.path), what + ", then opened");
    };
    const auto rewrite = [](LoadedSales& s, FileCalls& calls) {
      s.l.db.indexFile.calls = &calls;
      const auto failure = failureOf([&] { rewriteIndex(s.l.db); });
      closeRecordFile(s.l.db.indexFile);
      return failure.first;
    };
    int kills = 0, leftBeingMade = 0;
    for (const bool afterTheCall : {false, true}) {
      for (int step = 1;; ++step) {
        const std::string what =
            std::string("killed ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step);
        const auto s = replaced();
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        int failed = 0;
        try {
          failed = rewrite(*s, crash);
        } catch (const SimulatedCrash&) {
        }
        if (!crash.crashed) {
          EXPECT_EQ(failed, failure_code::FileReplaced) << what;
          break;
        }
        ++kills;
        const DirectoryFiles killed = DirectoryFiles::of(s->d.dir.path);
        leftBeingMade += killed.names.count(being);
        expectNoPartialCopy(killed, what);
        expectSettledAfterwards(killed, what);
      }
    }
    EXPECT_GT(kills, 4);
    EXPECT_GT(leftBeingMade, 1);
    const auto s = replaced();
    const Cuts c = cutsOf(s->d.dir.path, [&](FileCalls& calls) { return rewrite(*s, calls); });
    EXPECT_EQ(c.status, failure_code::FileReplaced);
    EXPECT_EQ(s->d.read(earlier ? "SALES.INX.SAVED.2" : "SALES.INX.SAVED"), kept);
    // Told kept, the copy survives a power cut.
    for (const DirectoryFiles& after : c.afterTheRun)
      EXPECT_EQ(after.names.at(earlier ? "SALES.INX.SAVED.2" : "SALES.INX.SAVED").bytes, kept);
    for (const DirectoryFiles& state : c.states) {
      expectNoPartialCopy(state, "a power cut");
      expectSettledAfterwards(state, "a power cut leaving\n" + state.listing());
    }
  }
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// Looking at a name fails (a disk error, a directory that may no longer be searched) from the
// at-th look on.
struct FailingLook final : FileCalls {
  int at = 1;
  int error = EIO;
  int looks = 0;
  int stat(const char* path, struct stat* out) override {
    if (++looks >= at) {
      errno = error;
      return -1;
    }
    return FileCalls::stat(path, out);
  }
};

TEST(IndexRewrite, ANameThatCannotBeLookedAtIsAFailureOfItsOwnNeverAFileReplaced) {
  for (const int error : {EIO, EACCES}) {
    for (const int at : {1, 2}) {  // the look before the journal is written, and the one before the copy
      LoadedSales s(sales(3));
      markEntryDeleted(s.index(), 2);
      const std::string old = s.d.read("SALES.INX");
      FailingLook look;
      look.at = at;
      look.error = error;
      s.l.db.indexFile.calls = &look;
      try {
        rewriteIndex(s.l.db);
        ADD_FAILURE() << at << ": written";
      } catch (const Failure& f) {
        EXPECT_EQ(f.code, error) << at;
        EXPECT_EQ(f.keptIn, "") << at;
      }
      EXPECT_FALSE(s.d.exists("SALES.INX.SAVED")) << at;
      // The journal, once written, is the rewrite's commit record: it stays, and the next
      // opener finishes the rewrite.
      s.l.db = Database{};
      LoadedDatabase next;
      load(next, s.d.sales());
      ASSERT_EQ(next.refusal, LoadRefusal::None) << at;
      EXPECT_FALSE(s.d.exists("SALES.INX.JOURNAL")) << at;
      const bool committed = s.d.read("SALES.INX") != old;
      EXPECT_EQ(isDeleted(entryAt(next.db.index, 2)), committed) << at;
    }
  }
}

}  // namespace
}  // namespace tablorix::testing
