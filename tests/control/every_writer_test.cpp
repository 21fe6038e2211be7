// Every writer of the database against one plan of faults: a kill at every call, each call
// failing with EIO and with a full disk, a kill at every call of the next open's settling, and
// a power cut at every point (every write and every change of a name since the last sync
// lost, or the writes kept and only the names lost), of the writer and of the settling. Each
// run ends in the database as it was, or as the writer makes it and with status 0; a status
// other than 0 leaves the files as they were; and nothing stray stands beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "control/sales_fixture.h"
#include "control/commands/data_commands.h"
#include "dbfiles/step_crash.h"
#include "dbfiles/unit_support.h"
#include "harness/power_cut.h"
#include "harness/power_cut_states.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// A writer: the database it starts from, and the run, its files reached through the calls
// given. The run's status: 0 when it reports its change made.
struct Writer {
  std::string name;
  std::function<void(Harness&)> start;
  std::function<int(Harness&, FileCalls&)> run;
  bool opensWithoutDatabase = false;  // create: the next open may find no database at all
  bool statusTellsTheChange = true;   // the editor's status tells of the session, not of a change
};

std::string salesIn(const Harness& h) { return (h.dir.path / "SALES").string(); }

constexpr const char* kRows = "LASTNAME,CITY\r\nGreen,Rome\r\nWhite,Oslo\r\n";

// The editor run with the keys of the script, as `tablorix sales`.
std::function<int(Harness&, FileCalls&)> editing(std::vector<std::string> script) {
  return [script](Harness& h, FileCalls& calls) {
    h.program.fileCalls = &calls;
    const fs::path cwd = fs::current_path();
    try {
      const RunResult r = h.run({"sales"}, script);
      h.program = Program{};  // its files closed, as the end of the process closes them
      return r.exitStatus == exit_status::Normal ? 0 : 1;
    } catch (const SimulatedCrash&) {
      fs::current_path(cwd);
      h.program = Program{};
      throw;
    }
  };
}

// The data command run as `tablorix --COMMAND SALES OPERANDS...`, the operands after SALES
// given, and the options (a null value for one given without); "rows.csv" is the file of that
// name in the directory.
std::function<int(Harness&, FileCalls&)> command(const char* name, std::vector<std::string> operands,
                                                std::vector<std::pair<const char*, const char*>> options = {}) {
  return [=](Harness& h, FileCalls& calls) {
    CommandLine line;
    line.action = Action::RunCommand;
    line.command = dataCommandNamed(name);
    line.operands = {salesIn(h)};
    for (const std::string& o : operands) line.operands.push_back(o == "rows.csv" ? (h.dir.path / o).string() : o);
    for (const auto& [option, value] : options)
      line.give(*optionNamed(option), value == nullptr ? std::nullopt : std::optional<std::string>(value));
    StringOutput out, err;
    return runDataCommand(line, out, err, calls);
  };
}

void damaged(Harness& h) {
  writeSales(h, salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}, true}}));
  h.writeFile("SALES.INX", "XXBo0001Br  0003" + endMarker(8) + "junk");  // a stale key, record 2 named by none
}

// SALES with 20 fields more, every field of 65 characters: 200 records that take two blocks,
// one in three in Boston, one in nine deleted.
void wideSales(Harness& h) {
  DatabaseSpec db = salesDatabase({});
  db.fields = {{"LASTNAME", 65}, {"CITY", 65}};
  for (int i = 1; i <= 20; ++i) db.fields.push_back({"NOTE" + std::to_string(i), 65});
  for (int n = 1; n <= 200; ++n) db.records.push_back({{"Name" + std::to_string(n), n % 3 == 0 ? "Boston" : "Reno"}, n % 9 == 0});
  writeSales(h, db);
}

// TOWN, LASTNAME and 20 new fields, each of 65 characters.
std::vector<std::string> wideFields() {
  std::vector<std::string> fields{"TOWN:65=CITY", "LASTNAME:65"};
  for (int i = 1; i <= 20; ++i) fields.push_back("NOTE" + std::to_string(i) + ":65");
  return fields;
}

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"add", [](Harness& h) { writeSales(h, threeSales()); }, editing({"F2", "Green", "PgDn", "Esc", "Esc", "E"}),
       false, false},
      {"delete", [](Harness& h) { writeSales(h, threeSales()); }, editing({"PgDn", "F6", "Y", "Esc", "E"}), false,
       false},
      {"import",
       [](Harness& h) {
         writeSales(h, threeSales());
         h.writeFile("rows.csv", kRows);
       },
       command("import", {"rows.csv"})},
      {"import_making_the_data_file",
       [](Harness& h) {
         writeSales(h, threeSales());
         fs::remove(h.dir.path / "SALES.DTA");
         h.writeFile("rows.csv", kRows);
       },
       command("import", {"rows.csv"})},
      {"create", [](Harness&) {}, command("create", {"LASTNAME:20", "CITY:15"}), true},
      {"repair", damaged, command("repair", {})},
      {"pack", damaged, command("pack", {})},
      {"delete_where", [](Harness& h) { writeSales(h, threeSales()); },
       command("delete", {}, {{"where", "CITY~^(Boston|Austin)$"}})},
      {"dedupe",
       [](Harness& h) {
         writeSales(h, salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"smith", "Reno"}}}));
       },
       command("dedupe", {"LASTNAME"})},
      {"restructure", [](Harness& h) { writeSales(h, threeSales()); },
       command("restructure", {"TOWN:12=CITY", "LASTNAME:25", "NOTE:4"})},
      // A new data file of two blocks (200 records of 1431 characters), which a cut can land
      // between.
      {"restructure_in_blocks",
       [](Harness& h) {
         std::vector<RecordSpec> records;
         for (int n = 1; n <= 200; ++n) records.push_back({{"Name" + std::to_string(n), "City"}, n % 9 == 0});
         writeSales(h, salesDatabase(records));
       },
       command("restructure", wideFields())},
      {"delete_where_in_blocks", wideSales, command("delete", {}, {{"where", "CITY~^Boston$"}})},
      {"import_update_in_blocks",
       [](Harness& h) {
         wideSales(h);
         h.writeFile("rows.csv", "record,CITY,deleted\r\n1,Bern,0\r\n190,Oslo,0\r\n2,Reno,1\r\n,Rome,0\r\n");
       },
       command("import", {"rows.csv"}, {{"update", nullptr}})},
      // Rows whose records take two batches (200 of 1431 characters), which a cut can land
      // between.
      {"import_in_batches",
       [](Harness& h) {
         DatabaseSpec wide;
         for (const std::string& f : wideFields()) wide.fields.push_back({f.substr(0, f.find(':')), 65});
         wide.fields[0].name = "CITY";
         wide.records = {{{"Boston", "Smith"}}, {{"Denver", "Jones"}}};
         writeSales(h, wide);
         std::string rows = "LASTNAME,CITY\r\n";
         for (int n = 1; n <= 200; ++n) rows += "Name" + std::to_string(n) + ",City\r\n";
         h.writeFile("rows.csv", rows);
       },
       command("import", {"rows.csv"})},
      {"import_update",
       [](Harness& h) {
         writeSales(h, threeSales());
         h.writeFile("rows.csv", "record,CITY,deleted\r\n1,Bern,0\r\n2,Denver,1\r\n,Oslo,0\r\n");
       },
       command("import", {"rows.csv"}, {{"update", nullptr}})},
      {"sort", [](Harness& h) { writeSales(h, threeSales()); }, command("sort", {"LASTNAME"})},
  };
  return all;
}

// The next opener that may change the database, which settles what a run left; its files
// reached through calls.
// What stands in the directory, as the writer left it and after the next open.
DirectoryFiles filesOf(const Harness& h) { return DirectoryFiles::of(h.dir.path); }

// Whether it opened the database (a create's may find none, which is no failure).
bool openedNext(const Harness& h, const Writer& w, FileCalls& calls = systemFileCalls()) {
  if (w.opensWithoutDatabase && filesOf(h).names.empty()) return true;
  LoadedDatabase l;
  const auto failure = failureOf([&] { load(l, salesIn(h), OpenOptions{calls}); });
  return w.opensWithoutDatabase || (failure.first == 0 && l.refusal == LoadRefusal::None);
}
void openNext(const Harness& h, const Writer& w, FileCalls& calls = systemFileCalls()) {
  EXPECT_TRUE(openedNext(h, w, calls)) << "the next open failed or was refused";
}


struct Ends {
  DirectoryFiles before, after;
  FaultPlan counter;  // the calls of the whole run
};

Ends endsOf(const Writer& w) {
  Ends e;
  Harness h;
  w.start(h);
  e.before = filesOf(h);
  EXPECT_EQ(w.run(h, e.counter), 0) << w.name << " does not run through";
  e.after = filesOf(h);
  EXPECT_NE(e.before, e.after) << w.name << " changed nothing";
  openNext(h, w);
  EXPECT_EQ(filesOf(h), e.after) << w.name << ": the next open changed what the run left";
  return e;
}

// The outcome of a run, seen after the next open.
enum class Seen { Old, New };
Seen expectOldOrNew(const DirectoryFiles& now, const Ends& e, const std::string& what) {
  if (now == e.before) return Seen::Old;
  EXPECT_EQ(now, e.after) << what << ": neither the old database nor the new one:\n"
                          << now.listing() << "old:\n"
                          << e.before.listing() << "new:\n"
                          << e.after.listing();
  return Seen::New;
}

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// Starts the writer afresh and runs it killed before or after its call number step; false when
// the run made fewer calls than that and ended as it would.
bool killedAt(const Writer& w, Harness& h, int step, bool afterTheCall) {
  w.start(h);
  StepCrash crash;
  crash.crashAt = step;
  crash.afterTheCall = afterTheCall;
  try {
    w.run(h, crash);
  } catch (const SimulatedCrash&) {
  }
  return crash.crashed;
}

struct WriterFaults : ::testing::TestWithParam<Writer> {};

TEST_P(WriterFaults, AKillAtAnyCallLeavesTheOldDatabaseOrTheNew) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  std::set<Seen> seen;
  int kills = 0;
  for (const bool afterTheCall : {false, true}) {
    for (int step = 1;; ++step) {
      const std::string what = std::string("a kill ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step);
      Harness h;
      const bool crashed = killedAt(w, h, step, afterTheCall);
      openNext(h, w);
      seen.insert(expectOldOrNew(filesOf(h), e, what));
      if (!crashed) break;
      ++kills;
    }
  }
  EXPECT_EQ(seen.size(), 2u) << "a kill at some call must leave each";
  std::cout << "[ " << w.name << " ] " << kills << " kills\n";
}

// Each call of the run failing in turn, with EIO and with a full disk: whether the writer
// says done, and what the files are then and after the next open.
struct FailedRun {
  std::string what;
  int status;
  DirectoryFiles left, afterNextOpen;
};
std::set<std::string> namesOf(const DirectoryFiles& f) {
  std::set<std::string> names;
  for (const auto& [name, entry] : f.names) names.insert(name);
  return names;
}
std::vector<FailedRun> failingEachCall(const Writer& w, const Ends& e) {
  std::vector<FailedRun> runs;
  for (auto& [what, plan] : everyFailingCall(e.counter, {EIO, ENOSPC}, {0, 5}, Looks::Failing)) {
    Harness h;
    w.start(h);
    FailedRun r{what, w.run(h, plan), filesOf(h), {}};
    openNext(h, w);
    r.afterNextOpen = filesOf(h);
    runs.push_back(std::move(r));
  }
  return runs;
}

TEST_P(WriterFaults, ACallFailingWithEioOrAFullDiskAfterWhichTheChangeIsReportedMadeHasMadeIt) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  int done = 0;
  for (const FailedRun& r : failingEachCall(w, e)) {
    if (!w.statusTellsTheChange) {
      // A session the editor ended normally went on with the keys after what the failure
      // refused (the disk is full: no record added), and left what it made, whole: the next
      // open finds nothing to settle.
      if (r.status == 0 && r.afterNextOpen == r.left && r.left != e.before && r.left != e.after) {
        EXPECT_EQ(namesOf(r.left), namesOf(e.before)) << r.what << ": files left beside the database";
        continue;
      }
      expectOldOrNew(r.afterNextOpen, e, r.what);
      continue;
    }
    if (r.status != 0) continue;
    ++done;
    EXPECT_EQ(r.afterNextOpen, e.after) << r.what << ": reported done";
  }
  if (w.statusTellsTheChange) {
    EXPECT_GT(done, 0);
  }
}

TEST_P(WriterFaults, ACallFailingWithEioOrAFullDiskAfterWhichTheChangeIsReportedFailedLeavesTheFilesAsTheyWere) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  int failed = 0;
  const std::vector<FailedRun> runs = failingEachCall(w, e);
  std::cout << "[ " << w.name << " ] " << runs.size() << " calls failing in turn\n";
  for (const FailedRun& r : runs) {
    if (r.status == 0) continue;
    ++failed;
    // The editor's error report ends a session whose records stay written as they were reported:
    // the next open takes them into the index, or finds none written.
    if (!w.statusTellsTheChange) {
      expectOldOrNew(r.afterNextOpen, e, r.what + ", ended by the error report");
      continue;
    }
    EXPECT_EQ(r.left, e.before) << r.what << ": status " << r.status;
    EXPECT_EQ(r.afterNextOpen, e.before) << r.what << ": status " << r.status << ", after the next open";
  }
  EXPECT_GT(failed, 0);
}

// What a writer killed at each of its calls left, before the next open: each different one once.
std::vector<DirectoryFiles> leftByKills(const Writer& w) {
  std::vector<DirectoryFiles> left;
  for (const bool afterTheCall : {false, true}) {
    for (int step = 1;; ++step) {
      Harness h;
      const bool crashed = killedAt(w, h, step, afterTheCall);
      if (!crashed) break;
      if (const DirectoryFiles f = filesOf(h); std::find(left.begin(), left.end(), f) == left.end()) left.push_back(f);
    }
  }
  return left;
}

TEST_P(WriterFaults, AKillAtAnyCallOfTheSettlingEndsAsTheSettlingWould) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  int settles = 0;
  for (const DirectoryFiles& left : leftByKills(w)) {
    Harness settled;
    left.writeInto(settled.dir.path);
    openNext(settled, w);
    const DirectoryFiles outcome = filesOf(settled);
    for (const bool afterTheCall : {false, true}) {
      for (int step = 1;; ++step) {
        const std::string what = std::string("the settling of\n") + left.listing() + "killed " +
                                 (afterTheCall ? "after" : "before") + " call " + std::to_string(step);
        Harness h;
        left.writeInto(h.dir.path);
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        try {
          LoadedDatabase l;
          load(l, salesIn(h), OpenOptions{crash});
        } catch (const SimulatedCrash&) {
        } catch (const Failure&) {
        }
        if (!crash.crashed) break;
        ++settles;
        openNext(h, w);
        expectOldOrNew(filesOf(h), e, what);
        EXPECT_EQ(filesOf(h), outcome) << what << ": another end than the settling's own";
      }
    }
  }
  std::cout << "[ " << w.name << " ] " << settles << " kills in the settling\n";
}

// A file renamed or linked into place has its bytes synced first.
void expectSyncedBeforeItTakesAName(const Cuts& c, const std::string& what) {
  for (const FileEvent& e : c.events)
    if (e.kind == FileEvent::Kind::Rename || e.kind == FileEvent::Kind::Link) {
      EXPECT_TRUE(e.fileSynced) << what << ": " << e.name << " given the name " << e.to << " before its bytes were synced";
    }
}

// The rows an import appends are synced before any byte of its journal that follows them is
// written: else a power cut could leave an index naming rows that never reached the disk.
void expectDataSyncedBeforeTheJournal(const Cuts& c) {
  bool dataUnsynced = false;
  for (const FileEvent& e : c.events) {
    if (e.name == "SALES.DTA" && (e.kind == FileEvent::Kind::Write || e.kind == FileEvent::Kind::Truncate))
      dataUnsynced = true;
    if (e.name == "SALES.DTA" && e.kind == FileEvent::Kind::SyncFile) dataUnsynced = false;
    if (e.name == "SALES.INX.JOURNAL" && e.kind == FileEvent::Kind::Write) {
      EXPECT_FALSE(dataUnsynced) << "the journal written before the rows were synced";
    }
  }
}

TEST_P(WriterFaults, APowerCutAtAnyPointLeavesTheOldDatabaseOrTheNew) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  Harness h;
  w.start(h);
  const Cuts c = cutsOf(h.dir.path, [&](FileCalls& calls) { return w.run(h, calls); });
  ASSERT_EQ(c.status, 0);
  expectSyncedBeforeItTakesAName(c, w.name);
  expectDataSyncedBeforeTheJournal(c);
  std::set<Seen> seen;
  for (const DirectoryFiles& state : c.states) {
    Harness cut;
    state.writeInto(cut.dir.path);
    openNext(cut, w);
    seen.insert(expectOldOrNew(filesOf(cut), e, "a power cut leaving\n" + state.listing()));
  }
  // Reported done: it survives a power cut of either kind.
  for (const DirectoryFiles& state : c.afterTheRun) {
    Harness cut;
    state.writeInto(cut.dir.path);
    openNext(cut, w);
    EXPECT_EQ(filesOf(cut), e.after) << "reported done, and lost by a power cut:\n" << state.listing();
  }
  EXPECT_TRUE(seen.contains(Seen::Old));
}

TEST_P(WriterFaults, APowerCutAtAnyPointOfTheSettlingLeavesTheOldDatabaseOrTheNew) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  Harness h;
  w.start(h);
  const Cuts writerCuts = cutsOf(h.dir.path, [&](FileCalls& calls) { return w.run(h, calls); });
  int points = 0;
  for (const DirectoryFiles& left : writerCuts.states) {
    Harness settling;
    left.writeInto(settling.dir.path);
    const Cuts c = cutsOf(settling.dir.path, [&](FileCalls& calls) {
      openNext(settling, w, calls);
      return 0;
    });
    expectSyncedBeforeItTakesAName(c, "the settling of\n" + left.listing());
    points += c.points;
    for (const DirectoryFiles& state : c.states) {
      Harness cut;
      state.writeInto(cut.dir.path);
      openNext(cut, w);
      expectOldOrNew(filesOf(cut), e, "a power cut in the settling of\n" + left.listing() + "leaving\n" + state.listing());
    }
  }
  std::cout << "[ " << w.name << " ] " << points << " points of a power cut in the settling\n";
}

// Whether every power cut of a run with the sync numbered leftOut told done but not made ends
// in the old database or the new one after the next open, and one after the run in the new.
bool holdsWithout(const Writer& w, const Ends& e, int leftOut) {
  Harness h;
  w.start(h);
  const Cuts c = cutsOf(h.dir.path, [&](FileCalls& calls) { return w.run(h, calls); }, leftOut);
  const auto settled = [&](const DirectoryFiles& state) {
    Harness cut;
    state.writeInto(cut.dir.path);
    return openedNext(cut, w) ? std::optional<DirectoryFiles>(filesOf(cut)) : std::nullopt;
  };
  const auto oldOrNew = [&](const DirectoryFiles& f) { return f == e.before || f == e.after; };
  for (const DirectoryFiles& state : c.states) {
    const std::optional<DirectoryFiles> now = settled(state);
    if (!now || !oldOrNew(*now)) return false;
  }
  for (const DirectoryFiles& state : c.afterTheRun)
    if (settled(state) != e.after) return false;
  return true;
}

// The syncs the run makes, in their order: each file's name as the list names it (NAME for
// SALES), `dir` for the directory.
std::vector<std::string> syncsOf(const Cuts& c) {
  std::vector<std::string> syncs;
  for (const FileEvent& e : c.events) {
    if (e.kind == FileEvent::Kind::SyncDirectory) syncs.push_back("dir");
    if (e.kind == FileEvent::Kind::SyncFile) syncs.push_back("NAME" + e.name.substr(std::string("SALES").size()));
  }
  return syncs;
}

// The syncs src/dbfiles/README.md lists for the writer, under "### WRITER" (its name, blanks for
// underscores) in the section of the syncs: lines "N. `WHAT`: what it protects", "(not needed"
// in those the model shows to protect nothing.
struct ListedSync {
  std::string what;
  bool needed;
};
std::vector<ListedSync> listedSyncs(const std::string& writer) {
  std::ifstream in(TABLORIX_DBFILES_README);
  std::string line, heading = "### " + writer;
  std::replace(heading.begin(), heading.end(), '_', ' ');
  bool inSection = false, inWriter = false;
  std::vector<ListedSync> listed;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) inSection = line == "## The syncs each writer makes";
    if (line.starts_with("### ")) inWriter = inSection && line == heading;
    const size_t dot = line.find(". `");
    if (!inWriter || dot == std::string::npos || dot == 0 || line.find_first_not_of("0123456789") != dot) continue;
    const size_t end = line.find('`', dot + 3);
    listed.push_back({line.substr(dot + 3, end - dot - 3), line.find("(not needed") == std::string::npos});
  }
  return listed;
}

TEST_P(WriterFaults, MakesTheSyncsItsListNames) {
  const Writer& w = GetParam();
  Harness h;
  w.start(h);
  const Cuts c = cutsOf(h.dir.path, [&](FileCalls& calls) { return w.run(h, calls); });
  std::vector<std::string> listed;
  for (const ListedSync& s : listedSyncs(w.name)) listed.push_back(s.what);
  EXPECT_EQ(syncsOf(c), listed) << "src/dbfiles/README.md: the syncs of " << w.name;
  std::cout << "[ " << w.name << " ] " << c.points << " points of a power cut, " << c.states.size()
            << " different sets of files left\n";
}

// A sync the list calls needed is: left out (told done, nothing made durable), some power cut
// ends in neither the old database nor the new one. One it calls not needed protects nothing.
TEST_P(WriterFaults, EachSyncItsListCallsNeededIsNeededAndNoOther) {
  const Writer& w = GetParam();
  const Ends e = endsOf(w);
  const std::vector<ListedSync> listed = listedSyncs(w.name);
  ASSERT_FALSE(listed.empty());
  for (size_t n = 1; n <= listed.size(); ++n)
    EXPECT_EQ(holdsWithout(w, e, static_cast<int>(n)), !listed[n - 1].needed)
        << w.name << ": sync " << n << " (" << listed[n - 1].what << ")"
        << (listed[n - 1].needed ? " protects nothing" : " is needed");
}

// The writers whose data file takes two blocks write it in two, so that the plan above cuts
// between them.
TEST(WritersInBlocks, WriteTheDataFileInMoreThanOneBlock) {
  for (const auto& [name, file] : {std::pair{"restructure_in_blocks", "SALES.DTA.NEW"}, {"delete_where_in_blocks", "SALES.DTA.NEW"},
                                   {"import_update_in_blocks", "SALES.DTA.NEW"}, {"import_in_batches", "SALES.DTA"}}) {
    const auto w = std::find_if(writers().begin(), writers().end(), [&](const Writer& each) { return each.name == name; });
    ASSERT_NE(w, writers().end());
    Harness h;
    w->start(h);
    const Cuts c = cutsOf(h.dir.path, [&](FileCalls& calls) { return w->run(h, calls); });
    ASSERT_EQ(c.status, 0) << name;
    const auto writes = std::count_if(c.events.begin(), c.events.end(), [&](const FileEvent& e) {
      return e.kind == FileEvent::Kind::Write && e.name == file;
    });
    EXPECT_EQ(writes, 2) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& p) { return p.param.name; });

}  // namespace
}  // namespace tablorix::testing
