// What the commands say of a change cut short before its commit point (an import killed once
// its rows were written and synced): the rows are no part of the database, the next writer
// takes them back, and each command says so rather than what the rows would seem to be.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/change_record.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// SALES of three records, two more rows appended by an import whose journal was described and
// never committed.
struct CutShortImport {
  FileDir d;
  std::string data, rows;
  CutShortImport() {
    writeDatabase(d.path(""), threeSales());
    data = d.read("SALES.DTA");
    FileDir more;
    writeDatabase(more.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}},
                                                {{"Adams", "Akron"}}, {{"Baker", "Boise"}}}));
    rows = more.read("SALES.DTA").substr(data.size());
    ChangeRecord r;
    r.data = ChangeRecord::Data::Append;
    r.dataLength = static_cast<long>(data.size());
    r.appendedLength = static_cast<long>(rows.size());
    r.index = ChangeRecord::Index::Entries;
    d.write("SALES.INX.JOURNAL", describedText(r));
    d.write("SALES.DTA", data + rows);
  }
};

TEST(CutShortChange, ExportLeavesTheRowsOutAndSaysTheNextWriterTakesThemBack) {
  CutShortImport cut;
  const Ran exported = run("export", {cut.d.sales()});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "LASTNAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\nBrown,Austin\r\n");
  EXPECT_EQ(exported.err, "tablorix: " + cut.d.path("SALES.INX.JOURNAL") +
                              ": a change was cut short before its commit point; what it wrote is left out, and the next "
                              "editor or command that changes the database takes it back\n");
  EXPECT_EQ(exported.err.find("--repair"), std::string::npos);
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.data + cut.rows);
}

TEST(CutShortChange, InfoCountsWhatTheDataFileHolds) {
  CutShortImport cut;
  const Ran text = run("info", {cut.d.sales()});
  EXPECT_NE(text.out.find("data records: 5\n"), std::string::npos) << text.out;
  const Ran json = run("info", {cut.d.sales()}, [](CommandLine& l) { give(l, "info", "json"); });
  EXPECT_NE(json.out.find("\"dataRecords\":5,"), std::string::npos) << json.out;
}

TEST(CutShortChange, RepairSaysItTookTheChangeBack) {
  CutShortImport cut;
  const Ran repaired = run("repair", {cut.d.sales()});
  EXPECT_EQ(repaired.status, 0);
  EXPECT_EQ(repaired.err, "tablorix: " + cut.d.sales() +
                              ": a change cut short before its commit point was taken back; SALES.DTA cut back to its " +
                              std::to_string(cut.data.size()) + " bytes (SALES.INX.JOURNAL)\n");
  EXPECT_EQ(repaired.out,
            cut.d.sales() + ": nothing to repair: every record has one entry, which agrees with it; no file written\n");
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.data);
  EXPECT_FALSE(cut.d.exists("SALES.INX.JOURNAL"));
  EXPECT_FALSE(cut.d.exists("SALES.DTA.~1~"));  // the rows were the import's own: nothing else is lost
}

}  // namespace
}  // namespace tablorix::testing
