#include "dbfiles/index_repair.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dbfiles/database_check.h"
#include "dbfiles/step_crash.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// SALES: NAME 10 and CITY 8, records of 19 characters.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}};

std::string record(const std::string& name, const std::string& city) { return dataRecord(kFields, {name, city}); }

// Five records: two ordinary ones, the deleted fill, a hole never written, and one whose name
// begins with the end marker's "\"; an index that has lost record 2, mis-keys record 1 and has
// bytes after its end marker.
void writeDamaged(const FileDir& d, IndexLayout layout = IndexLayout::Decimal) {
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver") + std::string(19, '/') +
                           std::string(19, '\0') + record("\\Back", "Reno"));
  const auto number = [&](int n) { return layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n); };
  d.write("SALES.INX", "XXBo" + number(1) + "/rXX" + number(3) + endMarker(layout == IndexLayout::Decimal ? 8 : 6) + "junk");
}

// Repair and pack, for the tests that take each through the same steps.
struct Rebuild {
  const char* what;
  RebuildResult (*run)(const std::string&, FileCalls&);
};
const Rebuild kRebuilds[] = {{"repair", repairDatabase}, {"pack", packDatabase}};

std::string database(const FileDir& d) {
  return d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA");
}

TEST(Repair, RebuildsTheIndexFromEveryRecordKeptAndKeepsTheOldOne) {
  FileDir d;
  writeDamaged(d);
  const std::string oldIndex = d.read("SALES.INX"), data = d.read("SALES.DTA");
  const RebuildResult r = repairDatabase(d.sales());
  EXPECT_EQ(r.refusal, RebuildRefusal::None);
  EXPECT_EQ(r.kept, 3);
  EXPECT_EQ(r.layout, IndexLayout::Decimal);
  // Each entry as adding makes it; the record keeps its number; "\" first gives a blank.
  EXPECT_EQ(d.read("SALES.INX"), "SmBo0001JoDe0002 BRe0005\\   0000");
  EXPECT_EQ(d.read("SALES.INX.BAK"), oldIndex);
  EXPECT_EQ(d.read("SALES.DTA"), data);
  EXPECT_FALSE(d.exists("SALES.INX.NEW"));
  const CheckReport check = checkDatabase(d.sales(), defaultCodePage());
  EXPECT_TRUE(check.findings.empty()) << check.findings[0].text;
  EXPECT_EQ(check.live, 3);
}

TEST(Repair, KeepsTheLayoutOfTheOldIndexAndMakesAMissingOneDecimal) {
  FileDir d;
  writeDamaged(d, IndexLayout::Binary);
  EXPECT_EQ(repairDatabase(d.sales()).layout, IndexLayout::Binary);
  EXPECT_EQ(d.read("SALES.INX"), "SmBo" + binaryNumber(1) + "JoDe" + binaryNumber(2) + " BRe" + binaryNumber(5) + "\\     ");

  fs::remove(d.path("SALES.INX"));
  fs::remove(d.path("SALES.INX.BAK"));
  const RebuildResult r = repairDatabase(d.sales());
  EXPECT_EQ(r.layout, IndexLayout::Decimal);
  EXPECT_FALSE(r.indexBackedUp);
  EXPECT_EQ(d.read("SALES.INX"), "SmBo0001JoDe0002 BRe0005\\   0000");
  EXPECT_FALSE(d.exists("SALES.INX.BAK"));
  LoadedDatabase loaded;
  load(loaded, d.sales());
  EXPECT_EQ(loaded.refusal, LoadRefusal::None);
  EXPECT_EQ(loaded.db.index.layout, IndexLayout::Decimal);
  EXPECT_EQ(loaded.db.index.endPos, 4);
}

TEST(Pack, DropsTheDeletedRecordsAndHolesAndRenumbers) {
  FileDir d;
  writeDamaged(d);
  const std::string oldIndex = d.read("SALES.INX"), oldData = d.read("SALES.DTA");
  const RebuildResult r = packDatabase(d.sales());
  EXPECT_EQ(r.refusal, RebuildRefusal::None);
  EXPECT_EQ(r.kept, 3);
  EXPECT_EQ(r.dropped, 2);
  EXPECT_EQ(d.read("SALES.DTA"), record("Smith", "Boston") + record("Jones", "Denver") + record("\\Back", "Reno"));
  EXPECT_EQ(d.read("SALES.INX"), "SmBo0001JoDe0002 BRe0003\\   0000");
  EXPECT_EQ(d.read("SALES.DTA.BAK"), oldData);
  EXPECT_EQ(d.read("SALES.INX.BAK"), oldIndex);
  for (const char* side : {"SALES.DTA.NEW", "SALES.INX.NEW", "SALES.INX.PACKED"}) EXPECT_FALSE(d.exists(side)) << side;
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage()).findings.empty());
}

TEST(RepairAndPack, RefuseWhatTheyCannotRebuild) {
  FileDir d;
  writeDamaged(d);
  {
    LoadedDatabase editor;
    load(editor, d.sales());
    EXPECT_EQ(repairDatabase(d.sales()).refusal, RebuildRefusal::InUse);
    EXPECT_EQ(packDatabase(d.sales()).refusal, RebuildRefusal::InUse);
  }
  d.write("SALES.HDR", "");
  EXPECT_EQ(repairDatabase(d.sales()).refusal, RebuildRefusal::FieldCount);
  d.write("SALES.HDR", headerFile({{"NAME", 66}}));
  EXPECT_EQ(packDatabase(d.sales()).refusal, RebuildRefusal::FieldWidth);
  d.write("SALES.HDR", headerFile({{"N", 1}}));
  d.write("SALES.DTA", std::string(4000 * 2, 'x'));
  EXPECT_EQ(repairDatabase(d.sales()).refusal, RebuildRefusal::TooManyRecords);
  d.write("SALES.DTA", std::string(3999 * 2, 'x') + "/ ");
  EXPECT_EQ(packDatabase(d.sales()).refusal, RebuildRefusal::None);
  EXPECT_EQ(d.read("SALES.DTA").size(), 3999u * 2);
}

// A crash at any step leaves the old database or the new one, once whoever opens it next has
// finished a pack whose files were complete.
TEST(RepairAndPack, ACrashAtAnyStepLeavesTheOldDatabaseOrTheNewOne) {
  for (const Rebuild& op : kRebuilds) {
    FileDir reference;
    writeDamaged(reference);
    const std::string before = database(reference);
    op.run(reference.sales(), systemFileCalls());
    const std::string after = database(reference);
    for (const bool afterTheCall : {false, true}) {
      int oldSeen = 0, newSeen = 0;
      for (int step = 1;; ++step) {
        SCOPED_TRACE(std::string(op.what) + " crashing " + (afterTheCall ? "after" : "before") + " call " +
                     std::to_string(step));
        FileDir d;
        writeDamaged(d);
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        bool crashed = false;
        try {
          op.run(d.sales(), crash);
        } catch (const SimulatedCrash&) {
          crashed = true;
        }
        finishStoppedPack(d.sales());
        const std::string now = database(d);
        EXPECT_TRUE(now == before || now == after);
        ++(now == before ? oldSeen : newSeen);
        if (!crashed) break;
        // What a crash leaves beside the database is taken up again by the next run.
        op.run(d.sales(), systemFileCalls());
        EXPECT_EQ(database(d), after);
      }
      EXPECT_GT(oldSeen, 3) << op.what;
      EXPECT_GT(newSeen, 0) << op.what;
    }
  }
}

TEST(RepairAndPack, AFailingWriteOrSyncLeavesTheOldDatabase) {
  for (int sync = 1; sync <= 3; ++sync) {
    FileDir d;
    writeDamaged(d);
    const std::string before = database(d);
    FaultPlan plan{0, 0, FaultPlan::Outcome::Fails, sync, ENOSPC};
    EXPECT_EQ(failureOf([&] { packDatabase(d.sales(), plan); }).first, ENOSPC) << sync;
    finishStoppedPack(d.sales());
    EXPECT_EQ(database(d), before) << sync;
  }
  FileDir d;
  writeDamaged(d);
  const std::string before = database(d);
  FaultPlan plan{1, 3};  // the new index's write fails after 3 bytes
  EXPECT_EQ(failureOf([&] { repairDatabase(d.sales(), plan); }).first, EIO);
  EXPECT_EQ(database(d), before);
}

// Each call of each kind besides writes and syncs made to fail in turn: the failure is told, and
// what it leaves is the old database or the new one, which the next run completes.
TEST(RepairAndPack, AnyOtherCallThatFailsLeavesTheOldDatabaseOrTheNewOne) {
  using Call = FaultPlan::Call;
  for (const Rebuild& op : kRebuilds) {
    FileDir reference;
    writeDamaged(reference);
    const std::string before = database(reference);
    FaultPlan counter;
    op.run(reference.sales(), counter);
    const std::string after = database(reference);
    int oldSeen = 0;
    for (int kind = 1; kind < static_cast<int>(Call::Count); ++kind) {
      const Call call = static_cast<Call>(kind);
      if (call == Call::SyncFileRange) continue;  // a hint: nothing to tell
      for (int at = 1; at <= counter.madeOf(call); ++at) {
        SCOPED_TRACE(std::string(op.what) + ": call " + std::to_string(kind) + ", number " + std::to_string(at));
        FileDir d;
        writeDamaged(d);
        FaultPlan plan = FaultPlan::failingCall(call, at, EIO);
        EXPECT_EQ(failureOf([&] { op.run(d.sales(), plan); }).first, EIO);
        finishStoppedPack(d.sales());
        const std::string now = database(d);
        EXPECT_TRUE(now == before || now == after);
        if (now == before) ++oldSeen;
        op.run(d.sales(), systemFileCalls());
        EXPECT_EQ(database(d), after);
      }
    }
    EXPECT_GT(oldSeen, 5) << op.what;
  }
}

// A pack stopped after its files were complete: the old files in place, the new ones under the
// names a pack gives them; and what the whole pack makes.
struct StoppedPack {
  FileDir d;
  std::string before, after;
  StoppedPack() {
    FileDir packed;
    writeDamaged(packed);
    packDatabase(packed.sales());
    after = database(packed);
    writeDamaged(d);
    before = database(d);
    d.write("SALES.DTA.NEW", packed.read("SALES.DTA"));
    d.write("SALES.INX.PACKED", packed.read("SALES.INX"));
  }
};

TEST(StoppedPack, TheEditorFinishesItUnderTheLockOfTheNewIndex) {
  StoppedPack s;
  LoadedDatabase editor;
  load(editor, s.d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_EQ(database(s.d), s.after);
  EXPECT_FALSE(s.d.exists("SALES.INX.PACKED"));
  // The lock stands on the index now in place: another editor is refused.
  LoadedDatabase second;
  load(second, s.d.sales());
  EXPECT_EQ(second.refusal, LoadRefusal::InUse);
}

TEST(StoppedPack, AReaderIsRefusedAndNothingMoves) {
  StoppedPack s;
  LoadedDatabase reader;
  load(reader, s.d.sales(), OpenOptions{IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedRewrite);
  EXPECT_EQ(database(s.d), s.before);
  EXPECT_TRUE(s.d.exists("SALES.INX.PACKED"));
}

TEST(StoppedPack, FilesAnotherUserLeftAreAFailure) {
  for (const char* left : {"SALES.INX.PACKED", "SALES.DTA.NEW"}) {
    StoppedPack s;
    chown(s.d.path(left).c_str(), 1000, 1000);
    LoadedDatabase editor;
    try {
      load(editor, s.d.sales());
      ADD_FAILURE() << left << ": taken";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, failure_code::ForeignPack) << left;
      EXPECT_EQ(f.file, s.d.path(left)) << left;
    }
    EXPECT_EQ(database(s.d), s.before) << left;
  }
}

TEST(RecordsToKeep, TakesAPartialLastRecordWhoseKeyReadsOnAsCodeZero) {
  FieldTable fields;
  fields.count = 1;
  fields.fields[1].width = 3;
  fields.fields[1].start = 1;
  fields.recordLength = 4;
  const std::string data = std::string("abc ") + "////" + std::string(4, '\0') + "d";
  const std::vector<KeptRecord> kept = recordsToKeep(fields, data);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].number, 1);
  EXPECT_EQ(kept[1].number, 4);
  EXPECT_EQ(kept[1].record, "d");
  WorkingTexts texts;
  keyTextsOf(fields, kept[1].record, texts);
  EXPECT_EQ(texts[1], std::string("d\0", 2));
  keyTextsOf(fields, kept[0].record, texts);
  EXPECT_EQ(texts[1], "ab");
}

}  // namespace
}  // namespace tablorix::testing
