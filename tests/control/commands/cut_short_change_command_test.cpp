// What the commands say of a change cut short before its commit point (an import killed once
// its rows were written and synced): the rows are no part of the database, the next writer
// takes them back, and each command says so rather than what the rows would seem to be.
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/change_record.h"
#include "dbfiles/unit_support.h"
#include "harness/power_cut.h"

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

// SALES of three records (Smith twice), and an import cut short before its commit whose journal
// tells of one row where the data file holds two after the records: the next writer's open cuts
// the data file back to the records the index names and keeps what it held as SALES.DTA.~1~.
// Beside it the files the writers are given.
struct CutShortImportOfLessThanTheRows {
  FileDir d;
  CutShortImportOfLessThanTheRows() {
    writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Smith", "Boston"}}}));
    const std::string data = d.read("SALES.DTA");
    const size_t length = data.size() / 3;
    ChangeRecord r;
    r.data = ChangeRecord::Data::Append;
    r.dataLength = static_cast<long>(data.size());
    r.appendedLength = static_cast<long>(length);
    r.index = ChangeRecord::Index::Entries;
    d.write("SALES.INX.JOURNAL", describedText(r));
    d.write("SALES.DTA", data + data.substr(length));
    d.write("bad.csv", "LASTNAME,CITY\r\nAVeryLongLastNameIndeedYes,Reno\r\n");
    d.write("good.csv", "LASTNAME,CITY\r\nAdams,Akron\r\n");
    d.write("rows.json", "[{\"LASTNAME\":\"Adams\"}]");
    d.write("edited.csv", "record,LASTNAME\r\n7,Smyth\r\n");
  }
};

// A writer that refuses its work, or fails at it, after its open has settled what a change cut
// short left says first what the open did (the data file cut back, the copy kept), as a change
// made does; the status is the refusal's, and the files are as the open left them.
TEST(CutShortChange, AWriterRefusingOrFailingAfterItsOpenSettledTellsFirstWhatTheOpenDid) {
  using Call = FaultPlan::Call;
  const auto indexWith = [](const std::string& from, const std::string& to) {
    return [from, to](const FileDir& d) {
      std::string index = d.read("SALES.INX");
      index.replace(index.find(from), from.size(), to);
      d.write("SALES.INX", index);
    };
  };
  // The first link the open makes names the copy of what it cuts; the second is the writer's
  // own first backup.
  const FaultPlan writersFirstLink = FaultPlan::failingCall(Call::Link, 2, EIO);
  const struct {
    const char* what;
    const char* command;
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;
    std::function<void(const FileDir&)> damage;
    std::optional<FaultPlan> plan;
    int status;
    std::string refused;  // the message after the open's
  } cases[] = {
      {"--import of a bad row", "import", {"{D}bad.csv"}, {}, {}, {}, 1,
       "{D}bad.csv:2: column 1 (LASTNAME): a value of 26 characters; the field holds 20"},
      {"--import past the highest record number", "import", {"{D}good.csv"}, {}, indexWith("SmBo0003", "SmBo9999"), {}, 1,
       "{D}SALES.DTA: its records reach the highest record number the index can hold; nothing is imported"},
      {"--import of JSON with --no-header", "import", {"{D}rows.json"}, {{"no-header", ""}}, {}, {}, 1,
       "{D}rows.json: JSON, whose keys name the fields: --no-header does not go with it"},
      {"--import failing", "import", {"{D}good.csv"}, {}, {}, FaultPlan{3, 0, FaultPlan::Outcome::Fails, 0, ENOSPC},
       2, "{D}SALES.DTA: No space left on device"},
      {"--import --update of a bad row", "import", {"{D}edited.csv"}, {{"update", ""}}, {}, {}, 1,
       "{D}edited.csv:2: column 1 (record): record 7 is no live record of the database"},
      {"--import --update failing", "import", {"{D}good.csv"}, {{"update", ""}}, {}, writersFirstLink, 2,
       "{D}SALES.INX.~1~: Input/output error"},
      {"--restructure refusing a field", "restructure", {"NOPE:5=MISSING"}, {}, {}, {}, 1,
       "{D}SALES: 'NOPE:5=MISSING': \"MISSING\" is no field (the fields: LASTNAME, CITY)"},
      {"--restructure refusing a value", "restructure", {"LASTNAME:3", "CITY:15"}, {}, {}, {}, 1,
       "{D}SALES: record 1 (LASTNAME): a value of 5 characters; the field holds 3"},
      {"--delete failing", "delete", {}, {{"where", "LASTNAME=Jones"}}, {}, writersFirstLink, 2,
       "{D}SALES.DTA.~2~: Input/output error"},
      {"--dedupe failing", "dedupe", {"LASTNAME"}, {}, {}, writersFirstLink, 2, "{D}SALES.DTA.~2~: Input/output error"},
      {"--sort failing", "sort", {"LASTNAME"}, {}, {}, writersFirstLink, 2, "{D}SALES.INX.~1~: Input/output error"},
      {"--repair failing", "repair", {}, {}, indexWith("SmBo0001", "XXBo0001"), writersFirstLink, 2,
       "{D}SALES.INX.~1~: Input/output error"},
      {"--pack failing", "pack", {}, {}, indexWith("JoDe0002", "/oDe0002"), writersFirstLink, 2,
       "{D}SALES.INX.~1~: Input/output error"},
      {"--create of a name taken", "create", {"NAME:10"}, {}, {}, {}, 1,
       "{D}SALES.HDR: exists already; --create makes only new databases"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CutShortImportOfLessThanTheRows cut;
    if (c.damage) c.damage(cut.d);
    // What the open alone does and says.
    FileDir settled;
    DirectoryFiles::of(cut.d.dir.path).writeInto(settled.dir.path);
    const Settled open = settleAsTheNextWriter(settled.sales());
    ASSERT_FALSE(open.said.empty());
    EXPECT_TRUE(settled.exists("SALES.DTA.~1~") || c.damage) << "the open keeps a copy of what it cuts";
    std::string told;
    for (const std::string& said : open.said) told += "tablorix: " + cut.d.sales() + ": " + said + "\n";
    const auto inDir = [&](std::string text) {
      for (size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, cut.d.path(""));
      return text;
    };
    CommandLine line;
    line.action = Action::RunCommand;
    line.command = dataCommandNamed(c.command);
    line.operands = {cut.d.sales()};
    for (const std::string& o : c.operands) line.operands.push_back(inDir(o));
    for (const auto& [name, value] : c.options) give(line, name, value.empty() ? std::nullopt : std::optional(value));
    FaultPlan plan = c.plan.value_or(FaultPlan{});
    StringOutput out, err;
    const int status = runDataCommand(line, out, err, plan);
    EXPECT_EQ(status, c.status) << err.text;
    EXPECT_EQ(err.text.substr(0, told.size()), told) << err.text;
    EXPECT_EQ(DirectoryFiles::of(cut.d.dir.path), DirectoryFiles::of(settled.dir.path));
    if (!err.text.starts_with(told)) continue;
    const std::string after = err.text.substr(told.size());
    EXPECT_EQ(after.substr(0, after.find('\n')), "tablorix: " + inDir(c.refused)) << err.text;
  }
}

}  // namespace
}  // namespace tablorix::testing
