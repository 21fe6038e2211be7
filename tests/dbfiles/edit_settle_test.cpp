// The next writer's open takes into the index what an editing session cut short wrote into the
// data file, by the room the session kept (NAME.INX.ROOM).
#include <gtest/gtest.h>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

const std::string kFill(36, '/');

std::string record(const std::string& name, const std::string& city) { return dataRecord(kSalesFields, {name, city}); }
std::string entry(const std::string& name, const std::string& city, int n) {
  return keyPart(kSalesFields, {name, city}) + decimalNumber(n);
}

struct CutShortSession : ::testing::Test {
  FileDir d;
  void SetUp() override {
    writeDatabase(d.dir.path.string(), {"SALES", kSalesFields, {{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}}}});
    d.write("SALES.INX.ROOM", "");
  }
};

TEST_F(CutShortSession, TheRecordsItWroteAreTakenIntoTheIndexAsTheEditorsRewriteWould) {
  const std::string index = d.read("SALES.INX");
  // Record 2 written back, record 3's deleted fill torn in two, record 4 added, record 5 begun.
  d.write("SALES.DTA", record("Smith", "Boston") + record("Kane", "Denver") + kFill.substr(0, 18) +
                           record("Brown", "Austin").substr(18) + record("Green", "Rome") + record("White", "Oslo").substr(0, 10));
  const Settled settled = settleAsTheNextWriter(d.sales());
  EXPECT_EQ(d.read("SALES.INX"), entry("Smith", "Boston", 1) + entry("Kane", "Denver", 2) + "/" +
                                     entry("Brown", "Austin", 3).substr(1) + entry("Green", "Rome", 4) + endMarker(8) +
                                     index.substr(4 * 8));
  EXPECT_EQ(d.read("SALES.DTA"), record("Smith", "Boston") + record("Kane", "Denver") + kFill + record("Green", "Rome"));
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX"}));
  ASSERT_EQ(settled.said.size(), 2u);
  EXPECT_EQ(settled.said[0], "SALES.DTA: the 10 bytes of a record being added when an editing session was cut short are cut off");
  EXPECT_EQ(settled.said[1],
            "an editing session cut short: 1 added record, 1 record written back and 1 deletion taken into the index");
  // Settled once: the next open finds nothing more.
  EXPECT_TRUE(settleAsTheNextWriter(d.sales()).said.empty());
}

TEST_F(CutShortSession, OneThatWroteNothingLeavesTheDatabaseAsItWasAndTheRoomGoes) {
  const std::string index = d.read("SALES.INX"), data = d.read("SALES.DTA");
  EXPECT_TRUE(settleAsTheNextWriter(d.sales()).said.empty());
  EXPECT_EQ(d.read("SALES.INX"), index);
  EXPECT_EQ(d.read("SALES.DTA"), data);
  EXPECT_FALSE(d.exists("SALES.INX.ROOM"));
}

// A record no entry names below the last one named, an entry past the data: not the editor's
// writes, and left for --repair to mend.
TEST_F(CutShortSession, WhatTheEditorDoesNotWriteIsLeftAsItIs) {
  const std::string index = entry("Smith", "Boston", 1) + entry("Brown", "Austin", 3) + entry("Gone", "", 9) + endMarker(8);
  d.write("SALES.INX", index);
  EXPECT_TRUE(settleAsTheNextWriter(d.sales()).said.empty());
  EXPECT_EQ(d.read("SALES.INX"), index);
  EXPECT_FALSE(d.exists("SALES.INX.ROOM"));
}

TEST_F(CutShortSession, OneWhoOnlyReadsLeavesItToTheNextWriter) {
  d.write("SALES.DTA", d.read("SALES.DTA") + record("Green", "Rome"));
  const std::string index = d.read("SALES.INX");
  Database db;
  Settled settled;
  EXPECT_EQ(openDatabaseFiles(db, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true}, settled),
            LoadRefusal::UnfinishedEditing);
  EXPECT_EQ(settled.pending.settlement, Settlement::EditingCutShort);
  EXPECT_EQ(settled.pending.file, d.path("SALES.INX.ROOM"));
  closeRecordFile(db.indexFile);
  EXPECT_EQ(d.read("SALES.INX"), index);
  EXPECT_TRUE(d.exists("SALES.INX.ROOM"));
}

}  // namespace
}  // namespace tablorix::testing
