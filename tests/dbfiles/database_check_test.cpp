#include "dbfiles/database_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dbfiles/index_journal.h"
#include "dbfiles/intent_file.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// SALES: NAME 10 and CITY 8, records of 19 characters, Decimal entries of 8.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}};

DatabaseSpec threeRecords() {
  DatabaseSpec db;
  db.fields = kFields;
  db.records = {{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}, true}};
  return db;
}

std::string entry(const std::string& key, int n) { return key + decimalNumber(n); }
std::string record(const std::string& name, const std::string& city) { return dataRecord(kFields, {name, city}); }

struct DamageCase {
  const char* what;
  std::function<void(const FileDir&)> damage;
  std::vector<std::string> findings;  // "FILE: text", FILE without its directory
  std::string summary;
};

void replaceEntry(const FileDir& d, int position, const std::string& e) {
  std::string inx = d.read("SALES.INX");
  inx.replace(static_cast<size_t>(position - 1) * 8, 8, e);
  d.write("SALES.INX", inx);
}

// Two records written after the three, as an import writes them.
void importedRecords(const FileDir& d) {
  d.write("SALES.DTA", d.read("SALES.DTA") + record("Adams", "Akron") + record("Baker", "Boise"));
}

// The intent of an import, its data file of that length before it.
void keptIntent(const FileDir& d, long dataLength) {
  RecordFile f = writeIntent(d.path("SALES.DTA"), Intent{Intent::Run::Import, dataLength}, d.path("SALES.DTA"),
                                 systemFileCalls());
}

const std::vector<DamageCase>& damageCases() {
  static const std::vector<DamageCase> cases = {
      {"nothing wrong", [](const FileDir&) {}, {}, "SALES: ok; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a header without fields", [](const FileDir& d) { d.write("SALES.HDR", ""); },
       {"SALES.HDR: 0 fields; 1 to 22 allowed"}, "SALES: 1 problem"},
      {"23 fields", [](const FileDir& d) { d.write("SALES.HDR", headerFile(std::vector<FieldSpec>(23, {"F", 1}))); },
       {"SALES.HDR: more than 22 fields; 1 to 22 allowed"}, "SALES: 1 problem"},
      {"a width too wide", [](const FileDir& d) { d.write("SALES.HDR", headerFile({{"NAME", 10}, {"CITY", 66}})); },
       {"SALES.HDR: field 2 (\"CITY\"): width 66; 0 to 65 allowed"}, "SALES: 1 problem"},
      {"a name without width", [](const FileDir& d) { d.write("SALES.HDR", "NAME\r\n10\r\nCITY\r\n"); },
       {"SALES.HDR: the last field name has no width after it"}, "SALES: 1 problem"},
      {"a width out of range", [](const FileDir& d) { d.write("SALES.HDR", "NAME\r\n40000\r\n"); },
       {"SALES.HDR: a width outside -32768..32767"}, "SALES: 1 problem"},
      {"no index", [](const FileDir& d) { std::filesystem::remove(d.path("SALES.INX")); },
       {"SALES.INX: missing; --repair makes it anew from the data file"}, "SALES: 1 problem"},
      {"no end marker", [](const FileDir& d) { d.write("SALES.INX", entry("SmBo", 1) + entry("JoDe", 2)); },
       {"SALES.INX: no end marker among the first 4000 entries"}, "SALES: 1 problem"},
      {"record number 0, negative, past the end, out of range",
       [](const FileDir& d) {
         d.write("SALES.INX", entry("SmBo", 0) + "JoDe-002" + entry("/rAu", 9) + "SmBo9e99" + endMarker(8));
       },
       {"SALES.INX: entry 1: record number 0", "SALES.INX: entry 2: record number -2",
        "SALES.INX: entry 3: record 9 is past the end of the data file (3 records)",
        "SALES.INX: entry 4: number part \"9e99\" is no record number", "SALES.DTA: records 1 to 2: named by no entry",
        "SALES.DTA: record 3: deleted, and named by no entry"},
       "SALES: 6 problems; 4 entries (0 live, 1 deleted), 3 data records"},
      {"two live entries naming one record", [](const FileDir& d) { replaceEntry(d, 2, entry("SmBo", 1)); },
       {"SALES.INX: entry 2: names record 1, as entry 1 does", "SALES.DTA: record 2: named by no entry"},
       "SALES: 2 problems; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a deleted entry and a live one naming one record", [](const FileDir& d) { replaceEntry(d, 3, entry("/mBo", 1)); },
       {"SALES.INX: entry 3: names record 1, as entry 1 does", "SALES.DTA: record 3: deleted, and named by no entry"},
       "SALES: 2 problems; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a key that disagrees", [](const FileDir& d) { replaceEntry(d, 2, entry("JoDa", 2)); },
       {"SALES.INX: entry 2: key \"JoDa\" disagrees with record 2, whose key is \"JoDe\""},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      // Code 0 shows as a blank in the code page: it is told apart, as a record cut short has it.
      {"a key that disagrees with code 0",
       [](const FileDir& d) {
         std::string dta = d.read("SALES.DTA");
         dta.replace(19 + 10, 2, std::string(2, '\0'));
         d.write("SALES.DTA", dta);
       },
       {"SALES.INX: entry 2: key \"JoDe\" disagrees with record 2, whose key is \"Jo\\x00\\x00\""},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a deleted entry over a record that is not", [](const FileDir& d) { replaceEntry(d, 2, entry("/oDe", 2)); },
       {"SALES.INX: entry 2: deleted, but record 2 is not (it does not begin with \"/\")"},
       "SALES: 1 problem; 3 entries (1 live, 2 deleted), 3 data records"},
      {"a live entry over a deleted record", [](const FileDir& d) { replaceEntry(d, 3, entry("BrAu", 3)); },
       {"SALES.INX: entry 3: live, but record 3 is deleted (it begins with \"/\")"},
       "SALES: 1 problem; 3 entries (3 live, 0 deleted), 3 data records"},
      {"a live entry over a record never written",
       [](const FileDir& d) {
         std::string dta = d.read("SALES.DTA");
         dta.replace(19, 19, std::string(19, '\0'));
         d.write("SALES.DTA", dta);
       },
       {"SALES.INX: entry 2: live, but record 2 was never written (it holds only code 0)"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"records no entry names, in runs of live, deleted and never written ones",
       [](const FileDir& d) {
         d.write("SALES.DTA", d.read("SALES.DTA") + record("Adams", "Akron") + record("Baker", "Boise") +
                                  std::string(19, '/') + std::string(19, '\0') + std::string(19, '\0') +
                                  record("Clark", "Camden"));
       },
       {"SALES.DTA: records 4 to 5: named by no entry", "SALES.DTA: record 6: deleted, and named by no entry",
        "SALES.DTA: records 7 to 8: never written (only code 0), and named by no entry",
        "SALES.DTA: record 9: named by no entry"},
       "SALES: 4 problems; 3 entries (2 live, 1 deleted), 9 data records"},
      {"a data file cut inside a record", [](const FileDir& d) { d.write("SALES.DTA", d.read("SALES.DTA").substr(0, 50)); },
       {"SALES.DTA: length 50 is not a multiple of the record length 19 (2 records and 12 bytes)"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"bytes after the end marker", [](const FileDir& d) { d.write("SALES.INX", d.read("SALES.INX") + "12345"); },
       {"SALES.INX: 5 bytes after the end marker"}, "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"an end marker cut short", [](const FileDir& d) { d.write("SALES.INX", d.read("SALES.INX").substr(0, 3 * 8 + 2)); },
       {"SALES.INX: the end marker is cut short: 2 of 8 bytes"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a pack cut short", [](const FileDir& d) { d.write("SALES.INX.PACKED", d.read("SALES.INX")); },
       {"SALES.INX.PACKED: a pack was cut short once its files were complete; tablorix --repair, or the editor, puts "
        "them in place"},
       "SALES: 1 problem"},
      // What a run cut short left is told as what the next opener will do, not as the damage
      // it would seem to be until then.
      {"an import stopped after its journal was complete",
       [](const FileDir& d) {
         importedRecords(d);
         std::string inx = d.read("SALES.INX");
         inx.replace(3 * 8, 8, entry("AdAk", 4) + entry("BaBo", 5) + endMarker(8));
         writeJournal(openRecordFile(d.path("SALES.INX"), 0, FileRole::Index, systemFileCalls()), inx);
         keptIntent(d, 3 * 19);
       },
       {"SALES.INX.JOURNAL: a rewrite of the index stopped after its journal was complete; the next editor, "
        "--import, --repair or --pack that opens the database copies it into the index"},
       "SALES: 1 problem"},
      {"a rewrite stopped before its journal was complete",
       [](const FileDir& d) { d.write("SALES.INX.JOURNAL", d.read("SALES.INX").substr(0, 5)); },
       {"SALES.INX.JOURNAL: a rewrite of the index stopped before its journal was complete, so the index is as it "
        "was; the next editor, --import, --repair or --pack that opens the database removes the journal"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"an import stopped before its commit",
       [](const FileDir& d) {
         importedRecords(d);
         keptIntent(d, 3 * 19);
       },
       {"SALES.DTA.INTENT: an import was cut short; the next editor, --import, --repair or --pack that opens the "
        "database takes its rows off again: it cuts SALES.DTA back to its 57 bytes"},
       "SALES: 1 problem"},
      {"a --create stopped before its commit",
       [](const FileDir& d) {
         RecordFile f = writeIntent(d.path("SALES.DTA"), Intent{Intent::Run::Create, -1, 24, 8}, {}, systemFileCalls());
       },
       {"SALES.DTA.INTENT: a --create was cut short; the next --create of the name, or an editor that opens it, "
        "removes the files it made"},
       "SALES: 1 problem"},
  };
  return cases;
}

std::vector<std::string> reportLines(const FileDir& d, const CheckReport& r) {
  std::vector<std::string> lines;
  const std::string prefix = d.path("");
  for (const CheckFinding& f : r.findings) lines.push_back(f.file.substr(prefix.size()) + ": " + f.text);
  return lines;
}

TEST(DatabaseCheck, ReportsEachKindOfDamageAndChangesNothing) {
  for (const DamageCase& c : damageCases()) {
    SCOPED_TRACE(c.what);
    FileDir d;
    writeDatabase(d.path(""), threeRecords());
    c.damage(d);
    const auto files = [&] {
      std::string all;
      for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL", "SALES.DTA.INTENT"})
        all += (d.exists(f) ? d.read(f) : "-") + "|";
      return all;
    };
    const std::string before = files();
    const CheckReport r = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
    EXPECT_FALSE(r.inUse);
    EXPECT_EQ(reportLines(d, r), c.findings);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(checkSummary("SALES", r), c.summary);
  }
}

TEST(DatabaseCheck, TellsWhatToDoOfAPackCutShortThatAnotherUserLeft) {
  SKIP_UNLESS_ROOT();
  FileDir d;
  writeDatabase(d.path(""), threeRecords());
  d.write("SALES.INX.PACKED", d.read("SALES.INX"));
  chown(d.path("SALES.INX.PACKED").c_str(), 1000, 1000);
  EXPECT_EQ(reportLines(d, checkDatabase(d.sales(), defaultCodePage(), systemFileCalls())),
            std::vector<std::string>{std::string("SALES.INX.PACKED: ") + failure_code::ForeignPack.reason});
}

TEST(DatabaseCheck, CreatesNoMissingFile) {
  FileDir d;
  writeDatabase(d.path(""), threeRecords());
  std::filesystem::remove(d.path("SALES.INX"));
  std::filesystem::remove(d.path("SALES.DTA"));
  checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
  EXPECT_FALSE(d.exists("SALES.INX"));
  EXPECT_FALSE(d.exists("SALES.DTA"));
}

TEST(DatabaseCheck, IsRefusedWhileTheEditorHoldsTheDatabaseAndSharesWithReaders) {
  FileDir d;
  writeDatabase(d.path(""), threeRecords());
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).inUse);
  closeRecordFile(editor.db.indexFile);
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_FALSE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).inUse);
}

TEST(DatabaseCheck, ShowsKeysInTheCodePage) {
  FileDir d;
  writeDatabase(d.path(""), threeRecords());
  replaceEntry(d, 1, entry("\x94\x81" "Bo", 1));
  const CheckReport r = checkDatabase(d.sales(), *findCodePage(850), systemFileCalls());
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].text, "entry 1: key \"öüBo\" disagrees with record 1, whose key is \"SmBo\"");
}

TEST(DatabaseCheck, AHeaderThatCannotBeOpenedIsAFailure) {
  FileDir d;
  EXPECT_EQ(failureOf([&] { checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()); }), failedAt(ENOENT, site::HeaderOpen));
}

}  // namespace
}  // namespace tablorix::testing
