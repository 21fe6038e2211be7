// The editor and the commands on a disk that fills for real: a tmpfs of 64 KiB of its own
// (skipped with the reason where none can be mounted). A full disk never costs the index a
// record: the room its rewrite needs is kept from the open on, an open without that room is for
// looking only, and an import that does not fit leaves the files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/database_check.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

constexpr long kDiskBytes = 64 * 1024;

// A console that types one record after another into add forms until adding is refused or the
// program ends: Enter then, and the way out.
struct AddingUntilFull final : ScriptedBackend {
  int forms = 0;
  bool refused = false;
  std::string refusal;  // row 2 as adding was refused
  std::function<void()> beforeFirstKey;
  Key waitForKey(const TextScreen& screen) override {
    if (beforeFirstKey) std::exchange(beforeFirstKey, nullptr)();
    if (keys.empty()) {
      const std::string message = rowText(screen, 2);
      if (!refused && message.find("no record can be added") != std::string::npos) {
        refused = true;
        refusal = trimmedRow(screen, 2);
        for (const Key& k : keysFromScript({"Enter", "Esc", "E"})) keys.push_back(k);
      } else if (forms == 0) {
        keys.push_back(keysFromScript({"F2"})[0]);
        ++forms;
      } else if (!refused && message.starts_with("Keys: PgDn accepts new record")) {
        for (const Key& k : keysFromScript({"Name" + std::to_string(forms++), "PgDn"})) keys.push_back(k);
      } else {
        for (const Key& k : keysFromScript({"Esc", "E"})) keys.push_back(k);
      }
    }
    return ScriptedBackend::waitForKey(screen);
  }
};

struct DiskHarness {
  Harness h;
  SmallDisk disk{h.dir.path / "disk", kDiskBytes};
  std::string file(const std::string& name) const { return h.readFile("disk/" + name); }
  std::string name() const { return (disk.path / "SALES").string(); }
  // Every whole record of the data file named by an entry, and nothing else wrong.
  void expectSound() const {
    for (const CheckFinding& f : checkDatabase(name(), defaultCodePage(), systemFileCalls()).findings)
      ADD_FAILURE() << f.file << ": " << f.text;
  }
};

TEST(FullDisk, AddingUntilTheDiskIsFullEndsWithEveryRecordAddedNamedByTheIndex) {
  DiskHarness d;
  if (!d.disk.mounted) GTEST_SKIP() << d.disk.why;
  writeDatabase(d.disk.path.string(), threeSales());
  // Most of the disk taken already, so that it fills after a few hundred records.
  fillDisk(d.disk.path / "filler");
  fs::resize_file(d.disk.path / "filler", fs::file_size(d.disk.path / "filler") - 12 * 1024);
  AddingUntilFull console;
  d.h.program.console.backend = &console;
  const RunResult r = d.h.run({"disk/sales"}, {});
  // Adding refused for want of room for the index, and left with E; or the error report when
  // the record itself found no room, with the index rewritten first.
  EXPECT_TRUE(r.exitStatus == exit_status::Normal || r.exitStatus == exit_status::ErrorReport) << r.exitStatus;
  if (r.exitStatus == exit_status::ErrorReport) {
    EXPECT_EQ(r.fileMessage, "disk/SALES.DTA: No space left on device");
  }
  const long records = static_cast<long>(d.file("SALES.DTA").size() / 36);
  EXPECT_GT(records, 200);
  EXPECT_EQ(d.file("SALES.DTA").size() % 36, 0u);
  EXPECT_EQ(d.file("SALES.INX").size(), static_cast<size_t>(records + 1) * 8);
  d.expectSound();
  EXPECT_FALSE(d.h.fileExists("disk/SALES.INX.ROOM"));
  EXPECT_FALSE(d.h.fileExists("disk/SALES.INX.JOURNAL"));
}

// Without room for the index rewrite nothing may change: the database opens for looking only,
// and says so on its first screen.
TEST(FullDisk, WithoutRoomForTheIndexTheDatabaseOpensForLookingOnly) {
  DiskHarness d;
  if (!d.disk.mounted) GTEST_SKIP() << d.disk.why;
  writeDatabase(d.disk.path.string(), threeSales());
  fillDisk(d.disk.path / "filler");
  const std::string index = d.file("SALES.INX"), data = d.file("SALES.DTA");
  const RunResult r = d.h.run({"disk/sales"}, {"x", "Alt-D", "F2", "PgDn", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(trimmedRow(d.h.shownAtWait(0), 2), "The disk has no room for rewriting the index: opened for looking only.");
  EXPECT_EQ(d.h.shortTones(), 3);  // x, Alt-D and F2 refused
  EXPECT_EQ(trimmedRow(d.h.shownAtWait(0), 25).find("Add"), std::string::npos);
  EXPECT_EQ(d.file("SALES.INX"), index);
  EXPECT_EQ(d.file("SALES.DTA"), data);
  EXPECT_FALSE(d.h.fileExists("disk/SALES.INX.ROOM"));
}

// The disk filling while the database is open: a record whose entry would need room the index
// rewrite cannot have is refused before its form, and the database is left whole.
TEST(FullDisk, AddingIsRefusedWhenTheIndexWouldHaveNoRoomForOneMore) {
  DiskHarness d;
  if (!d.disk.mounted) GTEST_SKIP() << d.disk.why;
  // 497 records: the journal of one more needs a block more than that of the 497.
  writeDatabase(d.disk.path.string(), salesDatabase(std::vector<RecordSpec>(497, RecordSpec{{"Name", "City"}})));
  const std::string index = d.file("SALES.INX"), data = d.file("SALES.DTA");
  AddingUntilFull console;
  console.beforeFirstKey = [&] { fillDisk(d.disk.path / "filler"); };
  d.h.program.console.backend = &console;
  const RunResult r = d.h.run({"disk/sales"}, {});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(console.refusal, "The disk is full: no record can be added. Press enter to continue:");
  EXPECT_EQ(d.file("SALES.INX"), index);
  EXPECT_EQ(d.file("SALES.DTA"), data);
}

// An import that does not fit fails and leaves the files as they were, without a journal or an
// intent; once there is room again, the same import adds its rows once.
TEST(FullDisk, AnImportThatDoesNotFitLeavesTheFilesAsTheyWereAndARetryAddsItsRowsOnce) {
  DiskHarness d;
  if (!d.disk.mounted) GTEST_SKIP() << d.disk.why;
  writeDatabase(d.disk.path.string(), threeSales());
  std::string rows;
  for (int i = 0; i < 400; ++i) rows += "Name" + std::to_string(i) + ",City\n";
  d.h.writeFile("rows.csv", rows);  // off the small disk
  fillDisk(d.disk.path / "filler");
  fs::resize_file(d.disk.path / "filler", fs::file_size(d.disk.path / "filler") - 8 * 1024);
  const std::string index = d.file("SALES.INX"), data = d.file("SALES.DTA");
  const auto importRows = [&] {
    return run("import", {d.name(), (d.h.dir.path / "rows.csv").string()}, [](CommandLine& l) { give(l, "no-header"); });
  };
  const Ran full = importRows();
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "tablorix: " + d.name() + ".DTA: No space left on device\n");
  EXPECT_EQ(d.file("SALES.INX"), index);
  EXPECT_EQ(d.file("SALES.DTA"), data);
  for (const char* left : {"SALES.INX.JOURNAL"})
    EXPECT_FALSE(d.h.fileExists("disk/" + std::string(left))) << left;
  fs::remove(d.disk.path / "filler");
  const Ran again = importRows();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(d.file("SALES.DTA").size(), (3u + 400u) * 36);
  d.expectSound();
}

}  // namespace
}  // namespace tablorix::testing
