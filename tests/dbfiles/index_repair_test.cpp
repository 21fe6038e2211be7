#include "common/file_descriptor.h"
#include "dbfiles/index_repair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>

#include "dbfiles/database_check.h"
#include "dbfiles/step_crash.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// SALES: NAME 10 and CITY 8, records of 19 characters, Decimal entries of 8.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}};
const std::string kDeleted(19, '/'), kHole(19, '\0');
const std::string kMarker = endMarker(8), kNewMarker = "\\   0000";

std::string record(const std::string& name, const std::string& city) { return dataRecord(kFields, {name, city}); }
std::string entry(const std::string& key, int n) { return key + decimalNumber(n); }

// Five records: two ordinary ones, the deleted fill, a hole never written, and one whose name
// begins with the end marker's "\"; an index that has lost records 2, 4 and 5, mis-keys record
// 1 and has bytes after its end marker.
void writeDamaged(const FileDir& d, IndexLayout layout = IndexLayout::Decimal) {
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver") + kDeleted + kHole + record("\\Back", "Reno"));
  const auto number = [&](int n) { return layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n); };
  d.write("SALES.INX", "XXBo" + number(1) + "/rXX" + number(3) + endMarker(layout == IndexLayout::Decimal ? 8 : 6) + "junk");
}

// Sorted by name in its index alone, the last record cut short and named by no entry.
void writeCutShort(const FileDir& d) {
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver") + record("Adams", "Akron") +
                           record("Brown", "Boise").substr(0, 12));
  d.write("SALES.INX", entry("AdAk", 3) + entry("JoDe", 2) + entry("SmBo", 1) + kMarker);
}

// A sound index over a data file cut inside its last record.
void writeSoundCutShort(const FileDir& d) {
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver") + record("Adams", "Akron").substr(0, 12));
  d.write("SALES.INX", entry("SmBo", 1) + entry("JoDe", 2) + entry("AdAk", 3) + kMarker);
}

// What a rebuild cut short before its files were complete leaves beside the damaged database,
// whose files are another user's (so that the new ones are given their owner).
void writeWithLeftovers(const FileDir& d) {
  writeDamaged(d);
  d.write("SALES.INX.NEW", "SmBo00");
  d.write("SALES.DTA.NEW", "Smith    ");
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA"}) chown(d.path(f).c_str(), 1000, 1000);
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

std::set<std::string> namesIn(const FileDir& d) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(d.dir.path)) names.insert(e.path().filename().string());
  return names;
}

// Whether the directory holds the database's files and numbered backups alone.
bool onlyTheDatabaseAndBackups(const FileDir& d) {
  const std::regex allowed(R"(SALES\.(HDR|INX|DTA)|SALES\.(INX|DTA)\.~[1-9][0-9]*~)");
  for (const std::string& name : namesIn(d))
    if (!std::regex_match(name, allowed)) return false;
  return true;
}

std::vector<std::string> findings(const FileDir& d) {
  std::vector<std::string> lines;
  for (const CheckFinding& f : checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings)
    lines.push_back(fs::path(f.file).filename().string() + ": " + f.text);
  return lines;
}

TEST(Repair, KeepsTheSoundEntriesInTheirOrderAndGivesEveryRecordOneEntry) {
  FileDir d;
  writeDamaged(d);
  const std::string oldIndex = d.read("SALES.INX"), data = d.read("SALES.DTA");
  const RebuildResult r = repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(r.refusal, RebuildRefusal::None);
  EXPECT_TRUE(r.changed);
  // Entry 1 re-keyed, entry 2 as it was, then the records no entry named in record order: a
  // hole gets a deleted entry, "\" first a blank.
  EXPECT_EQ(d.read("SALES.INX"),
            entry("SmBo", 1) + entry("/rXX", 3) + entry("JoDe", 2) + entry("/   ", 4) + entry(" BRe", 5) + kMarker);
  EXPECT_EQ(std::vector<int>({r.entries, r.live, r.kept, r.mended, r.added, r.leftOut}), std::vector<int>({5, 3, 2, 1, 3, 0}));
  EXPECT_EQ(r.indexBackup, d.path("SALES.INX.~1~"));
  EXPECT_EQ(d.read("SALES.INX.~1~"), oldIndex);
  EXPECT_EQ(d.read("SALES.DTA"), data);
  EXPECT_TRUE(onlyTheDatabaseAndBackups(d));
  EXPECT_EQ(findings(d), std::vector<std::string>{});
  // The next record added takes the slot just past the data.
  LoadedDatabase loaded;
  load(loaded, d.sales());
  EXPECT_EQ(loaded.db.index.endPos, 6);
}

TEST(Repair, LeavesOutWhatNamesNoRecordAndMakesTheRestAgreeWithTheirRecords) {
  FileDir d;
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver") + kDeleted + record("Adams", "Akron") +
                           record("Brown", "Boise"));
  d.write("SALES.INX", entry("AdAk", 4) + entry("SmXX", 1) + entry("JoDe", 9) + entry("AdAk", 4) + entry("XXXX", 0) +
                           entry("/oDe", 2) + entry("BrBr", 3) + "ZzZz9e99" + kMarker);
  const RebuildResult r = repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(d.read("SALES.INX"),
            entry("AdAk", 4) + entry("SmBo", 1) + entry("JoDe", 2) + entry("/rBr", 3) + entry("BrBo", 5) + kMarker);
  EXPECT_EQ(std::vector<int>({r.entries, r.live, r.kept, r.mended, r.added, r.leftOut}), std::vector<int>({5, 4, 4, 3, 1, 4}));
  EXPECT_EQ(findings(d), std::vector<std::string>{});
}

TEST(Repair, KeepsTheLayoutOfTheOldIndexAndMakesAMissingOneDecimal) {
  FileDir d;
  writeDamaged(d, IndexLayout::Binary);
  EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).layout, IndexLayout::Binary);
  EXPECT_EQ(d.read("SALES.INX"), "SmBo" + binaryNumber(1) + "/rXX" + binaryNumber(3) + "JoDe" + binaryNumber(2) + "/   " +
                                     binaryNumber(4) + " BRe" + binaryNumber(5) + endMarker(6));

  fs::remove(d.path("SALES.INX"));
  const RebuildResult r = repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(r.layout, IndexLayout::Decimal);
  EXPECT_TRUE(r.indexMissing);
  EXPECT_EQ(r.indexBackup, "");
  EXPECT_EQ(d.read("SALES.INX"),
            entry("SmBo", 1) + entry("JoDe", 2) + entry("/   ", 3) + entry("/   ", 4) + entry(" BRe", 5) + kNewMarker);
  EXPECT_FALSE(d.exists("SALES.INX.~2~"));
  LoadedDatabase loaded;
  load(loaded, d.sales());
  EXPECT_EQ(loaded.refusal, LoadRefusal::None);
  EXPECT_EQ(loaded.db.index.layout, IndexLayout::Decimal);
  EXPECT_EQ(loaded.db.index.endPos, 6);
}

TEST(Repair, AnIndexWithoutEndMarkerKeepsItsSoundEntries) {
  FileDir d;
  writeDamaged(d);
  d.write("SALES.INX", entry("JoDe", 2) + entry("SmBo", 1) + "SmB");  // cut inside its third entry
  repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(d.read("SALES.INX"),
            entry("JoDe", 2) + entry("SmBo", 1) + entry("/   ", 3) + entry("/   ", 4) + entry(" BRe", 5) + kNewMarker);
}

TEST(Repair, PadsADataFileCutInsideARecordAndKeepsItAsItWas) {
  FileDir d;
  writeSoundCutShort(d);
  const std::string index = d.read("SALES.INX"), data = d.read("SALES.DTA");
  const RebuildResult r = repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(r.paddedBytes, 7);
  EXPECT_EQ(d.read("SALES.DTA"), data + std::string(7, '\0'));
  EXPECT_EQ(d.read("SALES.INX"), index);
  EXPECT_EQ(r.dataBackup, d.path("SALES.DTA.~1~"));
  EXPECT_EQ(d.read("SALES.DTA.~1~"), data);
  EXPECT_EQ(r.indexBackup, "");
  EXPECT_TRUE(onlyTheDatabaseAndBackups(d));
  EXPECT_EQ(findings(d), std::vector<std::string>{});

  // With the index mended as well, both files change places at once.
  FileDir both;
  writeCutShort(both);
  const RebuildResult cut = repairDatabase(both.sales(), systemFileCalls());
  EXPECT_EQ(both.read("SALES.INX"), entry("AdAk", 3) + entry("JoDe", 2) + entry("SmBo", 1) + entry("BrBo", 4) + kMarker);
  EXPECT_EQ(both.read("SALES.DTA").size(), 4u * 19);
  EXPECT_FALSE(cut.afterCommit);
  EXPECT_TRUE(onlyTheDatabaseAndBackups(both));
  EXPECT_EQ(findings(both), std::vector<std::string>{});
}

TEST(Pack, WritesTheLiveRecordsInIndexOrderNumberedSo) {
  FileDir d;
  writeCutShort(d);
  const std::string oldIndex = d.read("SALES.INX"), oldData = d.read("SALES.DTA");
  const RebuildResult r = packDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(r.entries, 4);
  EXPECT_EQ(r.dropped, 0);
  EXPECT_EQ(d.read("SALES.DTA"), record("Adams", "Akron") + record("Jones", "Denver") + record("Smith", "Boston") +
                                     record("Brown", "Boise").substr(0, 12) + std::string(7, '\0'));
  EXPECT_EQ(d.read("SALES.INX"), entry("AdAk", 1) + entry("JoDe", 2) + entry("SmBo", 3) + entry("BrBo", 4) + kNewMarker);
  EXPECT_EQ(d.read("SALES.DTA.~1~"), oldData);
  EXPECT_EQ(d.read("SALES.INX.~1~"), oldIndex);
  EXPECT_TRUE(onlyTheDatabaseAndBackups(d));
  EXPECT_EQ(findings(d), std::vector<std::string>{});
}

TEST(Pack, DropsTheDeletedRecordsAndHoles) {
  FileDir d;
  writeDamaged(d);
  const RebuildResult r = packDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(r.refusal, RebuildRefusal::None);
  EXPECT_EQ(r.entries, 3);
  EXPECT_EQ(r.dropped, 2);
  EXPECT_EQ(d.read("SALES.DTA"), record("Smith", "Boston") + record("Jones", "Denver") + record("\\Back", "Reno"));
  EXPECT_EQ(d.read("SALES.INX"), entry("SmBo", 1) + entry("JoDe", 2) + entry(" BRe", 3) + kNewMarker);
  EXPECT_TRUE(onlyTheDatabaseAndBackups(d));
  EXPECT_EQ(findings(d), std::vector<std::string>{});
}

TEST(RepairAndPack, LeaveADatabaseThatNeedsNothingUntouched) {
  // Sound and in record order without a deleted record: nothing for either. Sorted by hand
  // with a deleted record: nothing to repair, but pack has work.
  FileDir d;
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", record("Smith", "Boston") + record("Jones", "Denver"));
  d.write("SALES.INX", entry("SmBo", 1) + entry("JoDe", 2) + kMarker);
  d.write("SALES.INX.BAK", "an earlier version's backup");
  FileDir sorted;
  sorted.write("SALES.HDR", headerFile(kFields));
  sorted.write("SALES.DTA", record("Smith", "Boston") + kDeleted + record("Adams", "Akron"));
  sorted.write("SALES.INX", entry("AdAk", 3) + entry("/oDe", 2) + entry("SmBo", 1) + "\\ marker");
  for (const FileDir* dir : {&d, &sorted}) {
    for (const Rebuild& op : kRebuilds) {
      if (dir == &sorted && std::string(op.what) == "pack") continue;
      SCOPED_TRACE(op.what);
      const std::string before = database(*dir);
      const std::set<std::string> names = namesIn(*dir);
      FaultPlan counter;
      const RebuildResult r = op.run(dir->sales(), counter);
      EXPECT_FALSE(r.changed);
      EXPECT_EQ(counter.trace, "");  // no write, no sync
      EXPECT_EQ(counter.madeOf(FaultPlan::Call::Rename) + counter.madeOf(FaultPlan::Call::Link) +
                    counter.madeOf(FaultPlan::Call::Unlink) + counter.madeOf(FaultPlan::Call::Fchmod),
                0);
      EXPECT_EQ(database(*dir), before);
      EXPECT_EQ(namesIn(*dir), names);
    }
  }
  EXPECT_TRUE(packDatabase(sorted.sales(), systemFileCalls()).changed);
  EXPECT_EQ(sorted.read("SALES.DTA"), record("Adams", "Akron") + record("Smith", "Boston"));
}

TEST(RepairAndPack, KeepEveryBackupUnderANewNumber) {
  FileDir d;
  writeDamaged(d);
  d.write("SALES.INX.BAK", "an earlier version's backup");
  d.write("SALES.INX.~x~", "not a numbered backup");
  const std::string first = d.read("SALES.INX");
  EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).indexBackup, d.path("SALES.INX.~1~"));
  const std::string second = entry("SmXX", 1) + d.read("SALES.INX").substr(8);
  d.write("SALES.INX", second);
  EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).indexBackup, d.path("SALES.INX.~2~"));
  d.write("SALES.INX.~7~", "a backup of long ago");
  const std::string third = d.read("SALES.INX"), data = d.read("SALES.DTA");
  const RebuildResult pack = packDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(pack.indexBackup, d.path("SALES.INX.~8~"));
  EXPECT_EQ(pack.dataBackup, d.path("SALES.DTA.~1~"));
  EXPECT_EQ(d.read("SALES.INX.~1~"), first);
  EXPECT_EQ(d.read("SALES.INX.~2~"), second);
  EXPECT_EQ(d.read("SALES.INX.~7~"), "a backup of long ago");
  EXPECT_EQ(d.read("SALES.INX.~8~"), third);
  EXPECT_EQ(d.read("SALES.DTA.~1~"), data);
  EXPECT_EQ(d.read("SALES.INX.BAK"), "an earlier version's backup");
  // Where the file system has no hard links, a backup is a copy.
  writeDamaged(d);
  const std::string fourth = d.read("SALES.INX");
  NoHardLinks noLinks(systemFileCalls());
  EXPECT_EQ(repairDatabase(d.sales(), noLinks).indexBackup, d.path("SALES.INX.~9~"));
  EXPECT_EQ(d.read("SALES.INX.~9~"), fourth);
}

TEST(RepairAndPack, RefuseWhatTheyCannotRebuild) {
  FileDir d;
  writeDamaged(d);
  {
    LoadedDatabase editor;
    load(editor, d.sales());
    EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::InUse);
    EXPECT_EQ(packDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::InUse);
  }
  d.write("SALES.HDR", "");
  EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::FieldCount);
  d.write("SALES.HDR", headerFile({{"NAME", 66}}));
  EXPECT_EQ(packDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::FieldWidth);
  d.write("SALES.HDR", headerFile({{"N", 1}}));
  // Every record needs an entry, the deleted ones too: 4000 are too many for repair, and pack
  // keeps 3999 of them.
  d.write("SALES.DTA", std::string(3999 * 2, 'x') + "/ ");
  const RebuildResult tooMany = repairDatabase(d.sales(), systemFileCalls());
  EXPECT_EQ(tooMany.refusal, RebuildRefusal::TooManyRecords);
  EXPECT_EQ(tooMany.records, 4000);
  EXPECT_TRUE(onlyTheDatabaseAndBackups(d));
  EXPECT_EQ(packDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::None);
  EXPECT_EQ(d.read("SALES.DTA").size(), 3999u * 2);
  d.write("SALES.DTA", std::string(4000 * 2, 'x'));
  EXPECT_EQ(packDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::TooManyRecords);
  // A name with no database makes nothing.
  FileDir empty;
  EXPECT_EQ(failureOf([&] { repairDatabase(empty.path("TYPO"), systemFileCalls()); }), failedAt(ENOENT, site::HeaderOpen));
  EXPECT_EQ(namesIn(empty), std::set<std::string>{});
}

TEST(RepairAndPack, AJournalOfARewriteCutShortIsAppliedFirst) {
  FileDir d;
  writeDamaged(d);
  // A complete journal: the index the editor was writing, with record 2 in it.
  const std::string journaled = entry("SmBo", 1) + entry("/rXX", 3) + entry("JoDe", 2) + kMarker;
  d.write("SALES.INX.JOURNAL", committedJournal(journaled));
  Settled settled;
  tablorix::repairDatabase(d.sales(), systemFileCalls(), settled);
  EXPECT_EQ(settled.said, std::vector<std::string>{"a change cut short after its commit point was finished (SALES.INX.JOURNAL)"});
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));
  EXPECT_EQ(d.read("SALES.INX"), journaled.substr(0, 24) + entry("/   ", 4) + entry(" BRe", 5) + kMarker);
}

// A journal that another run of the program holds is in use: it stays, and nothing is made,
// even without an index file to lock.
TEST(RepairAndPack, AChangeAnotherRunIsMakingIsInUse) {
  FileDir d;
  writeDamaged(d);
  fs::remove(d.path("SALES.INX"));
  ChangeRecord making;
  making.index = ChangeRecord::Index::Make;
  d.write("SALES.INX.JOURNAL", describedText(making));
  const FileDescriptor other(open(d.path("SALES.INX.JOURNAL").c_str(), O_RDONLY));
  ASSERT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(repairDatabase(d.sales(), systemFileCalls()).refusal, RebuildRefusal::InUse);
  EXPECT_EQ(d.read("SALES.INX.JOURNAL"), describedText(making));
  EXPECT_FALSE(d.exists("SALES.INX"));
}

// A database of 0600 in a group of its own, or another user's, stays so.
TEST(RepairAndPack, GiveTheNewFilesTheModeOwnerAndGroupOfTheOldOnes) {
  SKIP_UNLESS_ROOT();
  for (const uid_t owner : {0u, 1000u}) {
    for (const Rebuild& op : kRebuilds) {
      SCOPED_TRACE(std::string(op.what) + " of a database of user " + std::to_string(owner));
      FileDir d;
      writeDamaged(d);
      for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA"}) {
        chown(d.path(f).c_str(), owner, 65534);
        chmod(d.path(f).c_str(), 0600);
      }
      EXPECT_TRUE(op.run(d.sales(), systemFileCalls()).changed);
      for (const char* f : {"SALES.INX", "SALES.DTA"}) {
        struct stat st {};
        stat(d.path(f).c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << f;
        EXPECT_EQ(st.st_uid, owner) << f;
        EXPECT_EQ(st.st_gid, 65534u) << f;
      }
    }
  }
}

// Another user's file, or link to one, planted in a directory all may write to under the name
// of a new file never becomes the index nor receives the records; removing it, as the message
// says, lets the rebuild go on.
TEST(RepairAndPack, NeverTakeAFileAnotherUserPlantedForTheirNewFiles) {
  SKIP_UNLESS_ROOT();
  for (const Rebuild& op : kRebuilds) {
    for (const char* name : {"SALES.INX.JOURNAL", "SALES.DTA.NEW"}) {
      for (const bool asLink : {false, true}) {
        SCOPED_TRACE(std::string(op.what) + ", " + name + (asLink ? " a link" : " a file"));
        FileDir d;
        chmod(d.dir.path.c_str(), 01777);
        writeDamaged(d);
        d.write("theirs", "theirs");
        chown(d.path("theirs").c_str(), 1000, 1000);
        chmod(d.path("theirs").c_str(), 0666);
        if (asLink) fs::create_symlink(d.path("theirs"), d.dir.path / name);
        else fs::rename(d.dir.path / "theirs", d.dir.path / name);
        lchown(d.path(name).c_str(), 1000, 1000);
        const std::string before = database(d);
        const std::set<std::string> names = namesIn(d);
        const bool journal = std::string(name) == "SALES.INX.JOURNAL";
        const bool made = std::string(op.what) == "pack" || journal;
        try {
          op.run(d.sales(), systemFileCalls());
          EXPECT_FALSE(made) << "taken";
        } catch (const Failure& f) {
          EXPECT_EQ(f.code, journal ? failure_code::ForeignJournal : failure_code::ForeignFile);
          EXPECT_EQ(f.file, d.path(name));
        }
        EXPECT_EQ(d.read(asLink ? "theirs" : name), "theirs");
        if (!made) continue;
        EXPECT_EQ(database(d), before);
        EXPECT_EQ(namesIn(d), names);
        fs::remove(d.dir.path / name);
        EXPECT_TRUE(op.run(d.sales(), systemFileCalls()).changed);
        EXPECT_TRUE(onlyTheDatabaseAndBackups(d) || asLink);
      }
    }
  }
}

// The databases the sweeps start from.
struct Start {
  const char* what;
  void (*write)(const FileDir&);
};
const Start kStarts[] = {
    {"damaged", [](const FileDir& d) { writeDamaged(d); }},
    {"sorted, an orphan, cut short", writeCutShort},
    {"sound, cut short", writeSoundCutShort},
    {"leftovers", writeWithLeftovers},
};

struct Sweep {
  const Start* start;
  const Rebuild* op;
  bool hardLinks;
};

void PrintTo(const Sweep& s, std::ostream* os) {
  *os << s.op->what << " of " << s.start->what << (s.hardLinks ? "" : ", without hard links");
}

std::vector<Sweep> sweeps() {
  std::vector<Sweep> all;
  for (const Start& s : kStarts)
    for (const Rebuild& op : kRebuilds)
      for (const bool links : {true, false}) all.push_back({&s, &op, links});
  return all;
}

std::string sweepName(const ::testing::TestParamInfo<Sweep>& info) {
  std::string name = std::string(info.param.op->what) + "_" + info.param.start->what + (info.param.hardLinks ? "" : "_copies");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class RebuildSteps : public ::testing::TestWithParam<Sweep> {
 protected:
  std::string before, after;
  std::set<std::string> startNames;
  void SetUp() override {
    FileDir reference;
    GetParam().start->write(reference);
    before = database(reference);
    startNames = namesIn(reference);
    GetParam().op->run(reference.sales(), systemFileCalls());
    after = database(reference);
    ASSERT_NE(before, after);
  }
  // Runs the rebuild on a new copy of the start through calls; the failure it ended in, 0 when
  // none (a pack past its point of no return tells its failure in the result).
  int runOn(const FileDir& d, FileCalls& calls) const {
    GetParam().start->write(d);
    NoHardLinks noLinks(calls);
    FileCalls& used = GetParam().hardLinks ? calls : noLinks;
    try {
      const RebuildResult r = GetParam().op->run(d.sales(), used);
      return r.afterCommit ? r.afterCommit->code.number : 0;
    } catch (const Failure& f) {
      return f.code;
    }
  }
  // What a run that stopped leaves: the old database or the new one, once whoever opens it
  // next has finished a pack whose files were complete; the next run completes it.
  bool leftTheOldOrTheNew(const FileDir& d) {
    settleAsTheNextWriter(d.sales());
    const std::string now = database(d);
    EXPECT_TRUE(now == before || now == after);
    GetParam().op->run(d.sales(), systemFileCalls());
    EXPECT_EQ(database(d), after);
    EXPECT_TRUE(onlyWhatWasThereAndBackups(d));
    return now == before;
  }
  bool onlyWhatWasThereAndBackups(const FileDir& d) const {
    const std::regex backup(R"(SALES\.(INX|DTA)\.~[1-9][0-9]*~)");
    for (const std::string& name : namesIn(d))
      if (!startNames.contains(name) && !std::regex_match(name, backup)) return false;
    return true;
  }
};

// A crash at any step of those that change what is on disk, before the call or after it.
TEST_P(RebuildSteps, ACrashAtAnyStepLeavesTheOldDatabaseOrTheNewOne) {
  for (const bool afterTheCall : {false, true}) {
    int oldSeen = 0, newSeen = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string("crashing ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step));
      FileDir d;
      StepCrash crash;
      crash.crashAt = step;
      crash.afterTheCall = afterTheCall;
      bool crashed = false;
      try {
        EXPECT_EQ(runOn(d, crash), 0);
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      ++(leftTheOldOrTheNew(d) ? oldSeen : newSeen);
      if (!crashed) break;
    }
    EXPECT_GT(oldSeen, 3);
    EXPECT_GT(newSeen, 0);
  }
}

// Each call of each kind made to fail in turn, writes part-way and syncs included: the failure
// is told, a failure before the new state leaves no file the run made, and what it leaves is
// the old database or the new one, which the next run completes.
TEST_P(RebuildSteps, AnyCallThatFailsLeavesTheOldDatabaseOrTheNewOne) {
  using Call = FaultPlan::Call;
  FaultPlan counter;
  {
    FileDir d;
    EXPECT_EQ(runOn(d, counter), 0);
  }
  std::vector<std::pair<std::string, FaultPlan>> plans;
  for (int kind = 1; kind < static_cast<int>(FaultPlan::kFirstLook); ++kind) {
    const Call call = static_cast<Call>(kind);
    if (call == Call::SyncFileRange) continue;  // a hint: nothing to tell
    for (int at = 1; at <= counter.madeOf(call); ++at)
      plans.push_back({"call " + std::to_string(kind) + ", number " + std::to_string(at),
                       FaultPlan::failingCall(call, at, EIO)});
  }
  for (int w = 1; w <= counter.writes; ++w) plans.push_back({"write " + std::to_string(w), FaultPlan{w, 3}});
  for (int s = 1; s <= counter.syncs; ++s)
    plans.push_back({"sync " + std::to_string(s), FaultPlan{0, 0, FaultPlan::Outcome::Fails, s, EIO}});
  EXPECT_GT(plans.size(), 15u);
  int oldSeen = 0;
  for (auto& [what, plan] : plans) {
    SCOPED_TRACE(what);
    FileDir d;
    EXPECT_EQ(runOn(d, plan), EIO);
    settleAsTheNextWriter(d.sales());
    if (database(d) == before) {
      ++oldSeen;
      for (const std::string& name : namesIn(d)) EXPECT_TRUE(startNames.contains(name)) << name << " left behind";
    }
    leftTheOldOrTheNew(d);
  }
  EXPECT_GT(oldSeen, 10);
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, RebuildSteps, ::testing::ValuesIn(sweeps()), sweepName);

// A failure past the commit point: the pack stands, a warning says so, a reader is refused
// the database part new, and the next writer finishes it.
TEST(RepairAndPack, AFailureAfterTheCommitPointIsFinishedByTheNextWriter) {
  FileDir packed;
  writeDamaged(packed);
  packDatabase(packed.sales(), systemFileCalls());
  const std::string after = database(packed);
  FileDir d;
  writeDamaged(d);
  FaultPlan plan = FaultPlan::failingCall(FaultPlan::Call::Rename, 1, EIO);  // the new data file's
  const RebuildResult r = packDatabase(d.sales(), plan);
  ASSERT_TRUE(r.afterCommit);
  EXPECT_EQ(r.afterCommit->file, d.path("SALES.DTA"));
  EXPECT_TRUE(d.exists("SALES.INX.JOURNAL"));
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedRewrite);
  closeRecordFile(reader.db.indexFile);
  Settled settled;
  const RebuildResult next = tablorix::repairDatabase(d.sales(), systemFileCalls(), settled);
  EXPECT_EQ(settled.said.size(), 1u);
  EXPECT_FALSE(next.changed);
  EXPECT_EQ(database(d), after);
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));
  EXPECT_FALSE(d.exists("SALES.DTA.NEW"));
}

// A new data file another user put beside a committed pack is not taken: named, nothing moves.
TEST(RepairAndPack, ANewFileAnotherUserLeftIsNotTaken) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  writeDamaged(d);
  FaultPlan plan = FaultPlan::failingCall(FaultPlan::Call::Rename, 1, EIO);
  ASSERT_TRUE(packDatabase(d.sales(), plan).afterCommit);
  const std::string before = database(d);
  chown(d.path("SALES.DTA.NEW").c_str(), 1000, 1000);
  EXPECT_EQ(failureOf([&] { repairDatabase(d.sales(), systemFileCalls()); }),
            failedAt(failure_code::ForeignFile, site::DataOpen));
  EXPECT_EQ(database(d), before);
}

TEST(KeyTexts, TakeTwoCharactersOfEachFieldAPartialRecordReadingOnAsCodeZero) {
  FieldTable fields;
  fields.count = 1;
  fields.fields[1].width = 3;
  fields.fields[1].start = 1;
  fields.recordLength = 4;
  WorkingTexts texts;
  keyTextsOf(fields, "d", texts);
  EXPECT_EQ(texts[1], std::string("d\0", 2));
  keyTextsOf(fields, "abc ", texts);
  EXPECT_EQ(texts[1], "ab");
}

}  // namespace
}  // namespace tablorix::testing
