// The whole program against what others do to its files: a link or a FIFO planted under a
// database's name, a missing index, a file replaced while it is open, a disk that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "control/sales_fixture.h"
#include "dbfiles/change_record.h"
#include "dbfiles/database_check.h"
#include "dbfiles/step_crash.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

// A console that lets something happen behind the program's back just before its n-th wait for
// a key (0-based), as another process would; the keys are its own.
struct MeddlingConsole final : ScriptedBackend {
  size_t at = 0;
  std::function<void()> meddle;
  size_t waits = 0;
  Key waitForKey(const TextScreen& screen) override {
    if (waits++ == at && meddle) meddle();
    return ScriptedBackend::waitForKey(screen);
  }
};

// The keys of a script, until adding is refused for want of room: then Enter, and the way out.
struct AddingConsole final : ScriptedBackend {
  Key waitForKey(const TextScreen& screen) override {
    if (rowText(screen, 2).find("no record can be added") != std::string::npos && !refused) {
      refused = true;
      keys.clear();
      for (const Key& k : keysFromScript({"Enter", "Esc", "E"})) keys.push_back(k);
    }
    return ScriptedBackend::waitForKey(screen);
  }
  bool refused = false;
};

RunResult runWith(Harness& h, MeddlingConsole& console, const std::vector<std::string>& script) {
  console.keepScreens = true;
  for (const Key& k : keysFromScript(script)) console.keys.push_back(k);
  h.program.console.backend = &console;
  return h.run({"sales"}, {});
}

TEST(DatabaseFiles, AFileOthersPlantedIsRefusedAndNothingIsWrittenThroughIt) {
  HangGuard guard;
  const struct {
    const char* what;
    const char* fileMessage;
    std::function<void(Harness&)> plant;
  } cases[] = {
      {"a FIFO as the header", "SALES.HDR: not a regular file",
       [](Harness& h) {
         fs::remove(h.dir.path / "SALES.HDR");
         mkfifo((h.dir.path / "SALES.HDR").c_str(), 0666);
       }},
      {"/dev/zero as the header", "SALES.HDR: not a regular file",
       [](Harness& h) {
         fs::remove(h.dir.path / "SALES.HDR");
         fs::create_symlink("/dev/zero", h.dir.path / "SALES.HDR");
       }},
      // In a directory anyone may write to, another user's link to a file only the user running
      // the program may write: the edit would have gone into that file.
      {"another user's link as the data file", "SALES.DTA: symbolic link not owned by you or by the file's owner",
       [](Harness& h) {
         chmod(h.dir.path.c_str(), 01777);
         fs::create_directory(h.dir.path / "private");
         h.writeFile("private/notes", "mine alone\n");
         chmod((h.dir.path / "private/notes").c_str(), 0600);
         fs::remove(h.dir.path / "SALES.DTA");
         fs::create_symlink(h.dir.path / "private/notes", h.dir.path / "SALES.DTA");
         lchown((h.dir.path / "SALES.DTA").c_str(), 1000, 1000);
       }},
      {"another user's link as the index", "SALES.INX: symbolic link not owned by you or by the file's owner",
       [](Harness& h) {
         chmod(h.dir.path.c_str(), 01777);
         fs::create_directory(h.dir.path / "private");
         h.writeFile("private/notes", h.readFile("SALES.INX"));
         fs::remove(h.dir.path / "SALES.INX");
         fs::create_symlink(h.dir.path / "private/notes", h.dir.path / "SALES.INX");
         lchown((h.dir.path / "SALES.INX").c_str(), 1000, 1000);
       }},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, threeSales());
    c.plant(h);
    const std::string index = h.readFile("SALES.INX");
    const std::string notes = h.fileExists("private/notes") ? h.readFile("private/notes") : "";
    MeddlingConsole console;
    const RunResult r = runWith(h, console, {"Qq", "PgDn", "Esc", "E"});
    EXPECT_EQ(r.exitStatus, exit_status::ErrorReport) << c.what;
    EXPECT_EQ(r.fileMessage, c.fileMessage) << c.what;
    EXPECT_TRUE(console.shownAtKeyWait.empty()) << c.what << ": no record is shown";
    EXPECT_EQ(h.readFile("SALES.INX"), index) << c.what;
    EXPECT_EQ(h.fileExists("private/notes") ? h.readFile("private/notes") : "", notes) << c.what;
    EXPECT_FALSE(h.fileExists("SALES.INX.JOURNAL")) << c.what;
  }
}

TEST(DatabaseFiles, AMissingIndexIsRefusedWithHowToMakeItAndNoFileIsMade) {
  Harness h;
  h.writeFile("SALES.HDR", headerFile(kSalesFields));
  const RunResult r = h.run({"sales"}, {});
  EXPECT_EQ(r.exitStatus, exit_status::Refused);
  EXPECT_EQ(r.fatalMessage, "SALES.INX is missing; tablorix --repair SALES makes it.");
  ASSERT_EQ(h.beeps(), 1);
  EXPECT_EQ(trimmedRow(h.shownAtSound(0), 6), "Loading HDR file");
  EXPECT_EQ(trimmedRow(h.shownAtSound(0), 7), "SALES.INX is missing; tablorix --repair SALES makes it.");
  EXPECT_FALSE(h.fileExists("SALES.INX"));
  EXPECT_FALSE(h.fileExists("SALES.DTA"));
}

const std::string kBothKept =
    "replaced or removed while open, so not written; the changes are kept in SALES.DTA.SAVED and SALES.INX.SAVED";

TEST(DatabaseFiles, AFileReplacedWhileOpenIsNotWrittenAndTheChangesAreKeptBesideIt) {
  // Another process renames a copy over the file, or removes it, while the program has it open:
  // what the program wrote went into the old file, reported a success, and a second copy of the
  // program could open the new file, unlocked, while the first still wrote.
  const auto renameCopyOver = [](const char* file) {
    return [file](Harness& h) {
      h.writeFile("copy", h.readFile(file));
      fs::rename(h.dir.path / "copy", h.dir.path / file);
    };
  };
  const struct {
    const char* what;
    std::function<void(Harness&)> replace;
    size_t atWait;  // 0: while record 1 is on screen; 2: once its edit was written
    bool dataKept;
    std::string fileMessage;
  } cases[] = {
      {"the index, before the edit is written", renameCopyOver("SALES.INX"), 0, true, "SALES.INX: " + kBothKept},
      {"the data file, before the edit is written", renameCopyOver("SALES.DTA"), 0, true, "SALES.DTA: " + kBothKept},
      {"the data file removed", [](Harness& h) { fs::remove(h.dir.path / "SALES.DTA"); }, 0, true,
       "SALES.DTA: " + kBothKept},
      {"the index, before the rewrite", renameCopyOver("SALES.INX"), 2, false,
       "SALES.INX: replaced or removed while open, so not written; the changes are kept in SALES.INX.SAVED"},
      {"the data file, before the rewrite", renameCopyOver("SALES.DTA"), 2, true, "SALES.DTA: " + kBothKept},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, threeSales());
    const std::string index = h.readFile("SALES.INX");
    std::string edited = h.readFile("SALES.DTA");
    edited[0] = 'Q';
    std::string indexThere, dataThere;
    MeddlingConsole console;
    console.at = c.atWait;
    console.meddle = [&] {
      c.replace(h);
      indexThere = h.readFile("SALES.INX");
      dataThere = h.readFile("SALES.DTA");
    };
    const RunResult r = runWith(h, console, {"Q", "PgDn", "Esc", "E"});
    EXPECT_EQ(r.exitStatus, exit_status::ErrorReport) << c.what;
    EXPECT_EQ(r.fileMessage, c.fileMessage) << c.what;
    // Nothing more reaches the files under the database's names.
    EXPECT_EQ(h.readFile("SALES.INX"), indexThere) << c.what;
    EXPECT_EQ(h.readFile("SALES.DTA"), dataThere) << c.what;
    EXPECT_FALSE(h.fileExists("SALES.INX.JOURNAL")) << c.what;
    // The data file as the program had it, the edit included, and the index it belongs with;
    // the edit's key reaches the index only when the edit was written.
    EXPECT_EQ(h.fileExists("SALES.DTA.SAVED"), c.dataKept) << c.what;
    if (c.dataKept) {
      EXPECT_EQ(h.readFile("SALES.DTA.SAVED"), edited) << c.what;
    }
    std::string kept = index;
    if (c.atWait == 2) kept[0] = 'Q';
    EXPECT_EQ(h.readFile("SALES.INX.SAVED"), kept) << c.what;
  }
}

// The data file replaced while a record is being added: the copy of the index kept beside it
// names the new record by the key the record has.
TEST(DatabaseFiles, TheIndexKeptBesideNamesTheRecordBeingAddedByItsKey) {
  Harness h;
  writeSales(h, threeSales());
  const std::string index = h.readFile("SALES.INX");
  MeddlingConsole console;
  console.at = 6;  // the wait for the PgDn that accepts the form
  console.meddle = [&] {
    h.writeFile("copy", h.readFile("SALES.DTA"));
    fs::rename(h.dir.path / "copy", h.dir.path / "SALES.DTA");
  };
  const RunResult r = runWith(h, console, {"F2", "Green", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_EQ(r.fileMessage, "SALES.DTA: " + kBothKept);
  EXPECT_EQ(h.readFile("SALES.INX.SAVED"), index.substr(0, 3 * 8) + "Gr  0004" + endMarker(8));
  EXPECT_EQ(h.readFile("SALES.DTA.SAVED").substr(3 * 36), dataRecord(kSalesFields, {"Green"}));
}

// Every call of every kind made to fail in turn while two records are added and the database
// left, every write and sync with a full disk, and a kill at every step: no record is written
// over, the index names no record that is not there, and (unless the index file itself failed,
// or the program was killed before it could write it) every record written is named.
TEST(DatabaseFiles, AddingAgainstAFailingDiskOrAKillNeverCostsARecord) {
  const std::vector<std::string> script = {"F2", "Green", "PgDn", "White", "PgDn", "Esc", "Esc", "E"};
  FaultPlan counter;
  {
    Harness h;
    writeSales(h, threeSales());
    h.program.fileCalls = &counter;
    ASSERT_EQ(h.run({"sales"}, script).exitStatus, exit_status::Normal);
  }
  struct Run {
    std::string what;
    FaultPlan plan;
    bool crash = false;
    bool afterTheCall = false;
    int step = 0;
  };
  std::vector<Run> runs;
  for (const NamedPlan& p : everyFailingCall(counter, {EIO, ENOSPC})) runs.push_back({p.what, p.plan});
  for (const bool after : {false, true})
    for (int step = 1; step <= counter.writes + counter.syncs + 12; ++step)
      runs.push_back({std::string("a kill ") + (after ? "after" : "before") + " step " + std::to_string(step), {},
                      true, after, step});
  for (Run& run : runs) {
    SCOPED_TRACE(run.what);
    Harness h;
    writeSales(h, threeSales());
    const std::string index = h.readFile("SALES.INX"), data = h.readFile("SALES.DTA");
    StepCrash crash;
    crash.crashAt = run.step;
    crash.afterTheCall = run.afterTheCall;
    h.program.fileCalls = run.crash ? static_cast<FileCalls*>(&crash) : &run.plan;
    AddingConsole console;
    for (const Key& k : keysFromScript(script)) console.keys.push_back(k);
    h.program.console.backend = &console;
    const fs::path cwd = fs::current_path();
    RunResult r;
    try {
      r = h.run({"sales"}, {});
    } catch (const SimulatedCrash&) {
      fs::current_path(cwd);
    }
    h.program = Program{};  // its files closed, as the end of the process closes them
    // The next opener settles what was left.
    LoadedDatabase next;
    load(next, (h.dir.path / "SALES").string());
    ASSERT_EQ(next.refusal, LoadRefusal::None);
    closeRecordFile(next.db.indexFile);
    EXPECT_EQ(h.readFile("SALES.DTA").substr(0, data.size()), data);
    EXPECT_EQ(h.readFile("SALES.INX").substr(0, 3 * 8), index.substr(0, 3 * 8));
    for (const char* left : {"SALES.INX.JOURNAL", "SALES.INX.ROOM"})
      EXPECT_FALSE(h.fileExists(left)) << left;
    // The error report's location: 2xx for the index file's sites.
    const bool indexFailed = crash.crashed || r.fatalMessage.find("occurred at line 2") != std::string::npos;
    for (const CheckFinding& f : checkDatabase((h.dir.path / "SALES").string(), defaultCodePage(), systemFileCalls()).findings) {
      if (indexFailed && f.text.ends_with("named by no entry")) continue;  // for --check and --repair to find
      ADD_FAILURE() << f.file << ": " << f.text;
    }
  }
}

TEST(DatabaseFiles, AReaderFindingARewriteCutShortIsRefusedAndTheNextEditorFinishesIt) {
  Harness reader;
  writeSales(reader, threeSales());
  // The new index, record 2 deleted, stands whole in the journal; the index file may be part
  // old, part new.
  std::string index = reader.readFile("SALES.INX");
  index[8] = '/';
  reader.writeFile("SALES.INX.JOURNAL", committedJournal(index));
  const std::string journal = reader.readFile("SALES.INX.JOURNAL");
  const std::string old = reader.readFile("SALES.INX");
  reader.program.readOnly = true;
  const RunResult refused = reader.run({"sales"}, {});
  EXPECT_EQ(refused.exitStatus, exit_status::Refused);
  EXPECT_EQ(refused.fatalMessage, "SALES.INX was not fully rewritten; opening SALES to edit finishes it.");
  EXPECT_EQ(reader.beeps(), 1);
  EXPECT_EQ(reader.readFile("SALES.INX"), old);
  EXPECT_EQ(reader.readFile("SALES.INX.JOURNAL"), journal);

  Harness editor;
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL"}) editor.writeFile(f, reader.readFile(f));
  const RunResult edited = editor.run({"sales"}, {"Esc", "E"});
  EXPECT_EQ(edited.exitStatus, exit_status::Normal);
  EXPECT_EQ(editor.readFile("SALES.INX"), index);
  EXPECT_FALSE(editor.fileExists("SALES.INX.JOURNAL"));
}

TEST(DatabaseFiles, AFailureOfTheDataFileStillRewritesTheIndexSoThatTheRecordsWrittenStayReachable) {
  // Two records added, the second of which no longer fits under the file-size limit: the first
  // stays in the index, the second's entry goes with its record.
  Harness h;
  writeSales(h, threeSales());
  RunResult r;
  {
    FileSizeLimit limit(4 * 36 + 10);
    r = h.run({"sales"}, {"F2", "Green", "PgDn", "White", "PgDn"});
  }
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_EQ(h.readFile("SALES.DTA").size(), 4u * 36);
  const std::string index = h.readFile("SALES.INX");
  EXPECT_EQ(index.substr(3 * 8), "Gr  0004" + endMarker(8));
  // The next session finds the record added, and the next record added takes the free slot.
  Harness again;
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA"}) again.writeFile(f, h.readFile(f));
  const RunResult more = again.run({"sales"}, {"F2", "Black", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(more.exitStatus, exit_status::Normal);
  EXPECT_EQ(again.readFile("SALES.INX").substr(3 * 8), "Gr  0004Bl  0005" + endMarker(8));
  EXPECT_EQ(again.readFile("SALES.DTA").substr(4 * 36, 5), "Black");
}

TEST(DatabaseFiles, AFailureInTheIndexItselfLeavesTheIndexFileAsItWas) {
  // Entry 2's number lies outside -32768..32767; record 1 was edited before it was met.
  Harness h;
  writeSales(h, threeSales());
  std::string index = h.readFile("SALES.INX");
  index.replace(8 + 4, 4, "9e99");
  h.writeFile("SALES.INX", index);
  const RunResult r = h.run({"sales"}, {"Q", "PgDn"});
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 5), "Qmith");
  EXPECT_EQ(h.readFile("SALES.INX"), index);
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// The editor settles an import cut short as every writer does, and tells what it took back on
// standard error once the terminal is back.
TEST(DatabaseFiles, TheEditorTellsWhatItsOpenTookBack) {
  Harness h;
  writeSales(h, threeSales());
  const std::string data = h.readFile("SALES.DTA");
  const std::string rows = std::string(36, 'x');
  ChangeRecord r;
  r.data = ChangeRecord::Data::Append;
  r.dataLength = static_cast<long>(data.size());
  r.appendedLength = static_cast<long>(rows.size());
  r.index = ChangeRecord::Index::Entries;
  h.writeFile("SALES.INX.JOURNAL", describedText(r));
  h.writeFile("SALES.DTA", data + rows);
  const RunResult run = h.run({"sales"}, {"Esc", "E"});
  EXPECT_EQ(run.exitStatus, exit_status::Normal);
  EXPECT_EQ(h.readFile("SALES.DTA"), data);
  EXPECT_FALSE(h.fileExists("SALES.INX.JOURNAL"));
  EXPECT_EQ(h.program.settledMessages,
            std::vector<Text>{"SALES: a change cut short before its commit point was taken back; SALES.DTA cut back "
                              "to its " + std::to_string(data.size()) + " bytes (SALES.INX.JOURNAL)"});
}

}  // namespace
}  // namespace tablorix::testing
