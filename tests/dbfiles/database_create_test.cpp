#include "dbfiles/database_create.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dbfiles/change_record.h"
#include "dbfiles/database_check.h"
#include "dbfiles/step_crash.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(Create, WritesAHeaderAnEndMarkerAndAnEmptyDataFileThatTheEditorOpens) {
  FileDir d;
  EXPECT_EQ(createDatabase(d.sales(), {{"NAME", 20}, {"CITY", 15}, {"MARK", 0}}, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
  EXPECT_EQ(d.read("SALES.HDR"), headerFile({{"NAME", 20}, {"CITY", 15}, {"MARK", 0}}));
  EXPECT_EQ(d.read("SALES.INX"), "\\     0000");
  EXPECT_EQ(d.read("SALES.DTA"), "");
  LoadedDatabase loaded;
  load(loaded, d.sales());
  EXPECT_EQ(loaded.refusal, LoadRefusal::None);
  EXPECT_EQ(loaded.db.index.layout, IndexLayout::Decimal);  // the probe reads the marker's digits
  EXPECT_EQ(loaded.db.index.endPos, 1);
  EXPECT_EQ(loaded.db.fields.recordLength, 36);
  closeRecordFile(loaded.db.indexFile);
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings.empty());
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));
}

TEST(Create, RefusesWhatTheEditorWouldNotTakeOrTheHeaderWouldReadOtherwise) {
  const struct {
    std::vector<NewField> fields;
    CreateRefusal refusal;
    int field;
    int sameAs = 0;
  } cases[] = {
      {{}, CreateRefusal::FieldCount, 0},
      {{{"A", 1}, {"", 2}}, CreateRefusal::EmptyName, 2},
      // Import takes a column's name in any case, without its blanks: it could not tell these
      // apart, and a JSON export would give one key twice.
      {{{"Name", 1}, {"CITY", 1}, {"NAME", 2}}, CreateRefusal::SameName, 3, 1},
      {{{"A B", 1}, {"a b", 1}}, CreateRefusal::SameName, 2, 1},
      // Letters beyond A to Z fold as the import folds them: GRÖSSE, größe and GRÖßE in code
      // page 437 are one name.
      {{{"GR\x99SSE", 1}, {"gr\x94sse", 1}}, CreateRefusal::SameName, 2, 1},
      {{{"A", 1}, {"GR\x99SSE", 1}, {"GR\x99\xE1" "E", 1}}, CreateRefusal::SameName, 3, 2},
      {std::vector<NewField>(23, {"F", 1}), CreateRefusal::FieldCount, 0},
      {{{"A", 1}, {"B", 66}}, CreateRefusal::FieldWidth, 2},
      {{{"A", -1}}, CreateRefusal::FieldWidth, 1},
      {{{"A", 1}, {"THIRTEENCHARS", 1}}, CreateRefusal::FieldName, 2},
      {{{"A,B", 1}}, CreateRefusal::FieldName, 1},
      {{{"\"A", 1}}, CreateRefusal::FieldName, 1},
      {{{" A", 1}}, CreateRefusal::FieldName, 1},
      {{{"A\x1A", 1}}, CreateRefusal::FieldName, 1},
  };
  for (const auto& c : cases) {
    FileDir d;
    const CreateResult r = createDatabase(d.sales(), c.fields, defaultCodePage(), systemFileCalls());
    EXPECT_EQ(r.refusal, c.refusal) << c.fields.size();
    EXPECT_EQ(r.field, c.field) << c.fields.size();
    EXPECT_EQ(r.sameAs, c.sameAs) << c.fields.size();
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.path));
  }
  FileDir d;
  std::vector<NewField> widest;
  for (int i = 10; i < 32; ++i) widest.push_back({"TWELVE CHA" + std::to_string(i), 65});
  EXPECT_EQ(createDatabase(d.sales(), widest, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
}

TEST(Create, RefusesWhenAFileOfTheNameExistsInAnyLetterCase) {
  for (const char* existing : {"SALES.HDR", "sales.inx", "Sales.Dta"}) {
    FileDir d;
    d.write(existing, "x");
    const CreateResult r = createDatabase(d.sales(), {{"NAME", 5}}, defaultCodePage(), systemFileCalls());
    EXPECT_EQ(r.refusal, CreateRefusal::Exists) << existing;
    EXPECT_EQ(r.existing, d.path(existing));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.dir.path), {}), 1) << existing;
  }
}

// The directory's files and their contents, to compare what a run leaves.
std::string filesIn(const FileDir& d) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(d.dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + "=" + d.read(n) + ";";
  return all;
}

const std::vector<NewField> kFields = {{"NAME", 5}, {"CITY", 3}};

// Every call of every kind made to fail in turn, and every write and sync with a full disk:
// the failure is told and no file is left, or the database stands whole (once the next opener
// has finished what a failure past the commit point left).
TEST(Create, AFailureAnywhereLeavesNoFileOrTheWholeDatabase) {
  FileDir reference;
  FaultPlan counter;
  ASSERT_EQ(createDatabase(reference.sales(), kFields, defaultCodePage(), counter).refusal, CreateRefusal::None);
  const std::string whole = filesIn(reference);
  int nothingLeft = 0;
  for (auto& [what, plan] : everyFailingCall(counter, {ENOSPC}, {1})) {
    FileDir d;
    bool afterCommit = false;
    const auto failure = failureOf([&] { afterCommit = createDatabase(d.sales(), kFields, defaultCodePage(), plan).afterCommit.has_value(); });
    if (failure.first != 0) {
      EXPECT_EQ(filesIn(d), "") << what;
      ++nothingLeft;
    } else {
      // Past the commit point the database stands; what the failure left the next opener finishes.
      if (afterCommit) settleAsTheNextWriter(d.sales());
      EXPECT_EQ(filesIn(d), whole) << what;
    }
  }
  EXPECT_GT(nothingLeft, 10);
}

// The removal of a file made may fail in its turn: the failure told is the one that stopped the
// creation, and the intent stays for the next --create of the name, which takes the rest away
// first and then makes the database.
TEST(Create, WhatAFailureCouldNotRemoveTheNextCreateRemoves) {
  FileDir d;
  FaultPlan plan{3, 0, FaultPlan::Outcome::Fails, 0, ENOSPC};  // the index's end marker
  plan.failing = FaultPlan::Call::Unlink;
  EXPECT_EQ(failureOf([&] { createDatabase(d.sales(), kFields, defaultCodePage(), plan); }), failedAt(ENOSPC, site::IndexWrite));
  EXPECT_TRUE(d.exists("SALES.INX.JOURNAL"));
  EXPECT_EQ(createDatabase(d.sales(), kFields, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
  FileDir reference;
  createDatabase(reference.sales(), kFields, defaultCodePage(), systemFileCalls());
  EXPECT_EQ(filesIn(d), filesIn(reference));
}

// A kill at any step leaves the journal while anything is half made: the next --create of the
// name, or the next editor to open it, removes what was made, and the --create then makes the
// whole database; after the commit the database stands and a second --create is refused.
TEST(Create, AKillAtAnyStepIsUndoneByTheNextCreateOrOpener) {
  FileDir reference;
  ASSERT_EQ(createDatabase(reference.sales(), kFields, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
  const std::string whole = filesIn(reference);
  int undone = 0, stood = 0;
  for (const bool afterTheCall : {false, true}) {
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string("crashing ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step));
      bool crashed = false;
      for (const bool byTheEditor : {false, true}) {
        FileDir d;
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        try {
          createDatabase(d.sales(), kFields, defaultCodePage(), crash);
        } catch (const SimulatedCrash&) {
          crashed = true;
        }
        // A journal left before the commit point is taken back; one committed is finished.
        const bool intentLeft = d.exists("SALES.INX.JOURNAL") &&
                                parseChangeRecord(d.read("SALES.INX.JOURNAL")).state != JournalState::Committed;
        EXPECT_TRUE(d.exists("SALES.INX.JOURNAL") || filesIn(d) == whole || filesIn(d).empty());
        if (byTheEditor) {
          if (!d.exists("SALES.INX")) continue;  // nothing an editor could open
          LoadedDatabase l;
          load(l, d.sales());
          EXPECT_EQ(l.refusal, intentLeft ? LoadRefusal::CreateUndone : LoadRefusal::None);
          closeRecordFile(l.db.indexFile);
          EXPECT_EQ(filesIn(d), intentLeft ? "" : whole);
        } else {
          const bool madeAnew = intentLeft || filesIn(d).empty();
          const CreateRefusal again = createDatabase(d.sales(), kFields, defaultCodePage(), systemFileCalls()).refusal;
          EXPECT_EQ(again, madeAnew ? CreateRefusal::None : CreateRefusal::Exists);
          ++(again == CreateRefusal::None ? undone : stood);
          EXPECT_EQ(filesIn(d), whole);
        }
      }
      if (!crashed) break;
    }
  }
  EXPECT_GT(undone, 10);
  EXPECT_GT(stood, 0);
}

}  // namespace
}  // namespace tablorix::testing
