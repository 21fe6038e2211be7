#include "dbfiles/database_create.h"

#include <gtest/gtest.h>

#include "dbfiles/database_check.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

TEST(Create, WritesAHeaderAnEndMarkerAndAnEmptyDataFileThatTheEditorOpens) {
  FileDir d;
  EXPECT_EQ(createDatabase(d.sales(), {{"NAME", 20}, {"CITY", 15}, {"", 0}}).refusal, CreateRefusal::None);
  EXPECT_EQ(d.read("SALES.HDR"), headerFile({{"NAME", 20}, {"CITY", 15}, {"", 0}}));
  EXPECT_EQ(d.read("SALES.INX"), "\\     0000");
  EXPECT_EQ(d.read("SALES.DTA"), "");
  LoadedDatabase loaded;
  load(loaded, d.sales());
  EXPECT_EQ(loaded.refusal, LoadRefusal::None);
  EXPECT_EQ(loaded.db.index.layout, IndexLayout::Decimal);  // the probe reads the marker's digits
  EXPECT_EQ(loaded.db.index.endPos, 1);
  EXPECT_EQ(loaded.db.fields.recordLength, 36);
  closeRecordFile(loaded.db.indexFile);
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage()).findings.empty());
}

TEST(Create, RefusesWhatTheEditorWouldNotTakeOrTheHeaderWouldReadOtherwise) {
  const struct {
    std::vector<NewField> fields;
    CreateRefusal refusal;
    int field;
  } cases[] = {
      {{}, CreateRefusal::FieldCount, 0},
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
    const CreateResult r = createDatabase(d.sales(), c.fields);
    EXPECT_EQ(r.refusal, c.refusal) << c.fields.size();
    EXPECT_EQ(r.field, c.field) << c.fields.size();
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.path));
  }
  FileDir d;
  std::vector<NewField> widest(22, {"TWELVE CHARS", 65});
  EXPECT_EQ(createDatabase(d.sales(), widest).refusal, CreateRefusal::None);
}

TEST(Create, RefusesWhenAFileOfTheNameExistsInAnyLetterCase) {
  for (const char* existing : {"SALES.HDR", "sales.inx", "Sales.Dta"}) {
    FileDir d;
    d.write(existing, "x");
    const CreateResult r = createDatabase(d.sales(), {{"NAME", 5}});
    EXPECT_EQ(r.refusal, CreateRefusal::Exists) << existing;
    EXPECT_EQ(r.existing, d.path(existing));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.dir.path), {}), 1) << existing;
  }
}

TEST(Create, AFailureRemovesTheFilesMadeSoFar) {
  using Call = FaultPlan::Call;
  const struct {
    const char* what;
    FaultPlan plan;
  } cases[] = {
      {"the index's end marker", FaultPlan{2, 0, FaultPlan::Outcome::Fails, 0, ENOSPC}},
      {"the index's lock", FaultPlan::failingCall(Call::Flock, 1, ENOSPC)},
      {"the data file's open", FaultPlan::failingCall(Call::Open, 3, ENOSPC)},
      {"the last open of the directory", FaultPlan::failingCall(Call::Open, 7, ENOSPC)},
  };
  for (const auto& c : cases) {
    FileDir d;
    FaultPlan plan = c.plan;
    EXPECT_EQ(failureOf([&] { createDatabase(d.sales(), {{"NAME", 5}}, plan); }).first, ENOSPC) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.path)) << c.what;
  }
  // The removal of a file made may fail in its turn: the failure told is the one that stopped
  // the creation, and the other files go.
  FileDir d;
  FaultPlan plan{2, 0, FaultPlan::Outcome::Fails, 0, ENOSPC};
  plan.failing = Call::Unlink;
  EXPECT_EQ(failureOf([&] { createDatabase(d.sales(), {{"NAME", 5}}, plan); }), failedAt(ENOSPC, site::IndexWrite));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.dir.path), {}), 1);
  EXPECT_TRUE(d.exists("SALES.INX"));
}

}  // namespace
}  // namespace tablorix::testing
