// An import killed at any moment (each failing call, and the power cut, are the table of every
// writer's: control/every_writer_test.cpp). Its one commit point is the synced journal of the
// index rewrite. A kill is undone, or completed, by the
// next opener that may change the database (never adopted half by a repair), and --check tells
// what that opener will do instead of reporting damage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "control/sales_fixture.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_create.h"
#include "dbfiles/index_repair.h"
#include "dbfiles/step_crash.h"
#include "dbfiles/unit_support.h"
#include "dbfiles/record_append.h"
#include "rows/record_import.h"

namespace tablorix::testing {
namespace {

// What a run leaves of the database: its index and data file ("-" for one that is not there)
// and what stands beside them.
std::string state(const FileDir& d) {
  std::string s;
  for (const char* f : {"SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL"})
    s += std::string(f) + "=" + (d.exists(f) ? d.read(f) : "-") + ";";
  return s;
}

// SALES with its three records; or new, and its data file gone.
void writeStart(const FileDir& d, bool withData) {
  if (withData) {
    writeDatabase(d.path(""), threeSales());
    return;
  }
  ASSERT_EQ(createDatabase(d.sales(), {{"LASTNAME", 20}, {"CITY", 15}}, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
  std::filesystem::remove(d.path("SALES.DTA"));
}

constexpr const char* kRows = "a,b\nc,d\n";

struct Imported {
  std::pair<int, FailureSite> failure;  // {0, no site}: none thrown
  bool afterCommit = false;             // complete, its index left to the next opener
};

// Imports kRows into the database of the directory, its files reached through calls.
Imported importThrough(const FileDir& d, FileCalls& calls) {
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  l.db.indexFile.calls = &calls;
  ImportOptions withoutHeader;
  withoutHeader.header = false;
  const ImportRows rows = readImportRows(l.db.fields, defaultCodePage(), kRows, withoutHeader, importRoom(l.db.index));
  Imported out;
  out.failure = failureOf([&] { out.afterCommit = appendRecords(l.db, rows.records, rows.count).afterCommit.has_value(); });
  return out;
}

// The next opener that may change the database: an editor's load, which settles what was left.
void openToEdit(const FileDir& d) {
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.refusal, LoadRefusal::None);
}

struct Reference {
  std::string before, after;
};
Reference referenceImport(bool withData) {
  Reference r;
  FileDir d;
  writeStart(d, withData);
  r.before = state(d);
  EXPECT_EQ(importThrough(d, systemFileCalls()).failure.first, 0);
  r.after = state(d);
  return r;
}

// The next opener finds the intent while the import is not committed; --check says what that
// opener will do and reports nothing else.
void expectCheckTellsWhatIsPending(const FileDir& d) {
  const CheckReport report = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
  if (!d.exists("SALES.INX.JOURNAL")) {
    EXPECT_TRUE(report.findings.empty()) << report.findings[0].text;
    return;
  }
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_NE(report.findings[0].text.find("the next editor or command that changes the database"), std::string::npos)
      << report.findings[0].text;
}

TEST(ImportFaults, AKillAtAnyStepIsUndoneOrCompletedByTheNextOpener) {
  for (const bool withData : {true, false}) {
    const Reference ref = referenceImport(withData);
    int undone = 0, completed = 0;
    for (const bool afterTheCall : {false, true}) {
      for (int step = 1;; ++step) {
        SCOPED_TRACE(std::string("a kill ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step) +
                     (withData ? "" : ", the import making the data file"));
        FileDir d;
        writeStart(d, withData);
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        bool crashed = false;
        try {
          importThrough(d, crash);
        } catch (const SimulatedCrash&) {
          crashed = true;
        }
        expectCheckTellsWhatIsPending(d);
        // A repair, too, settles first: it never takes the rows of half an import.
        FileDir repaired;
        for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL"})
          if (d.exists(f)) repaired.write(f, d.read(f));
        openToEdit(d);
        const std::string now = state(d);
        EXPECT_TRUE(now == ref.before || now == ref.after);
        ++(now == ref.before ? undone : completed);
        EXPECT_EQ(repairDatabase(repaired.sales(), systemFileCalls()).refusal, RebuildRefusal::None);
        const auto data = [](const FileDir& dir) { return dir.exists("SALES.DTA") ? dir.read("SALES.DTA") : "-"; };
        EXPECT_EQ(data(repaired), data(d));
        EXPECT_FALSE(repaired.exists("SALES.INX.JOURNAL"));
        if (!crashed) break;
      }
    }
    EXPECT_GT(undone, 10);
    EXPECT_GT(completed, 2);
  }
}

// The journal takes the index file's mode, owner and group, as every file the program makes
// beside a database does: caught as a kill leaves it, once it is whole.
TEST(ImportFaults, TheJournalHasTheIndexFilesMode) {
  for (int step = 1; step < 20; ++step) {
    FileDir d;
    writeStart(d, true);
    chmod(d.path("SALES.INX").c_str(), 0640);
    StepCrash crash;
    crash.crashAt = step;
    try {
      importThrough(d, crash);
    } catch (const SimulatedCrash&) {
    }
    if (!d.exists("SALES.INX.JOURNAL") || d.read("SALES.INX.JOURNAL").empty()) continue;
    struct stat st {};
    ASSERT_EQ(stat(d.path("SALES.INX.JOURNAL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    return;
  }
  ADD_FAILURE() << "no kill left a whole journal";
}

// A file-size limit stops the data file's write: the import fails with EFBIG and takes back
// what it wrote.
TEST(ImportFaults, AFileSizeLimitIsAFailureWithTheFilesAsTheyWere) {
  FileDir d;
  writeStart(d, true);
  const std::string before = state(d);
  std::pair<int, FailureSite> failure;
  {
    FileSizeLimit limit(3 * 36 + 40);
    failure = importThrough(d, systemFileCalls()).failure;
  }
  EXPECT_EQ(failure, failedAt(EFBIG, site::DataWrite));
  EXPECT_EQ(state(d), before);
}

}  // namespace
}  // namespace tablorix::testing
