/*
 * Runs the database check over small databases written into a temporary directory and compares
 * what it reports with exact texts. Most of the work is one table: each row takes a sound database
 * of three records, damages its files, and gives the findings and summary line expected. One loop
 * then builds a fresh database per row, applies the damage, checks it, and makes sure the files
 * hold the same bytes afterwards. Further tests cover files that are missing, a database held by
 * an editor or a reader, keys shown in another code page, and a header that cannot be opened.
 */
#include "dbfiles/database_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// SALES: NAME 10 and CITY 8, records of 19 characters, Decimal entries of 8.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}};

// The sound state that the rows start from: a data file of 3 * 19 = 57 bytes and an index of three
// entries and an end marker, 4 * 8 = 32 bytes. The third record is deleted, so its entry is "/rAu"
// where a live one would be "BrAu". Offsets and counts throughout the table rest on these three
// records.
DatabaseSpec threeRecords() {
  DatabaseSpec db;
  db.fields = kFields;
  db.records = {{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}, true}};
  return db;
}

// A key is the first two characters of NAME and of CITY, "SmBo" for Smith in Boston, and the
// number part takes the other four of the eight. The key's length is not checked here: one of
// another length would shift the entries after it.
std::string entry(const std::string& key, int n) { return key + decimalNumber(n); }
std::string record(const std::string& name, const std::string& city) { return dataRecord(kFields, {name, city}); }

// One row of the table. The findings are compared as a whole list, so their order counts too. The
// summary carries entry and record counts only in rows where the check gets as far as comparing
// the entries with the records; with a bad header, a missing index or no end marker it ends after
// the number of problems.
struct DamageCase {
  const char* what;
  std::function<void(const FileDir&)> damage;
  std::vector<std::string> findings;  // "FILE: text", FILE without its directory
  std::string summary;
};

// Positions count from 1, so entry 2 is at offset 8. The new entry has to be eight characters long
// to leave the following ones and the end marker in place; position 4 would overwrite the end
// marker, at offset 24.
void replaceEntry(const FileDir& d, int position, const std::string& e) {
  std::string inx = d.read("SALES.INX");
  inx.replace(static_cast<size_t>(position - 1) * 8, 8, e);
  d.write("SALES.INX", inx);
}

// Two records written after the three, as an import writes them.
void importedRecords(const FileDir& d) {
  // The data file grows from 57 to 95 bytes, and the index is left as it was, so nothing names
  // records 4 and 5 yet.
  d.write("SALES.DTA", d.read("SALES.DTA") + record("Adams", "Akron") + record("Baker", "Boise"));
}

// The journal of an import, its data file of that length before it, described; with the new
// index, committed.
void keptJournal(const FileDir& d, long dataLength, const std::string& entries = {}) {
  ChangeRecord r;
  r.data = ChangeRecord::Data::Append;
  r.dataLength = dataLength;
  r.index = ChangeRecord::Index::Entries;
  r.entries = entries;
  // Whether entries are given decides which side of the commit point the journal stands on:
  // without them it only describes the change, with them it holds the new index and counts as
  // committed.
  d.write("SALES.INX.JOURNAL", entries.empty() ? describedText(r) : committedText(r));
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
         // None of the four entries names a record that exists, so all three records are reported
         // as well, which makes six problems. Only "/rAu" enters the counts, as deleted; the three
         // whose numbers cannot be used are not counted as live.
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
      // A first field that begins with the end marker's "\" gives a blank in the key part.
      {"a first field beginning with \"\\\"",
       [](const FileDir& d) {
         // Puts a new first record before the unchanged records 2 and 3, which start at offset 19.
         // The length stays 57.
         d.write("SALES.DTA", record("\\mith", "Boston") + d.read("SALES.DTA").substr(19));
         replaceEntry(d, 1, entry(" mBo", 1));
       },
       {}, "SALES: ok; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a key that disagrees with a first field beginning with \"\\\"",
       [](const FileDir& d) {
         d.write("SALES.DTA", record("\\mith", "Boston") + d.read("SALES.DTA").substr(19));
         // The same record as in the row before, but the entry has the "S" that the name would
         // have given. The key expected starts with a blank, so this is a finding.
         replaceEntry(d, 1, entry("SmBo", 1));
       },
       {"SALES.INX: entry 1: key \"SmBo\" disagrees with record 1, whose key is \" mBo\""},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      // Code 0 shows as a blank in the code page: it is told apart, as a record cut short has it.
      {"a key that disagrees with code 0",
       [](const FileDir& d) {
         std::string dta = d.read("SALES.DTA");
         // Record 2 starts at offset 19 and its CITY ten characters later, so "De" at offset 29 is
         // what becomes code 0. NAME is untouched, and the key is still "Jo" in its first half.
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
         // Overwrites the whole of record 2, offsets 19 to 37. The string is built with a count
         // because a literal would end at its first code 0.
         dta.replace(19, 19, std::string(19, '\0'));
         d.write("SALES.DTA", dta);
       },
       {"SALES.INX: entry 2: live, but record 2 was never written (it holds only code 0)"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"records no entry names, in runs of live, deleted and never written ones",
       [](const FileDir& d) {
         // Six records follow the first three: two live, one deleted, two of code 0 only, one
         // live. A run ends where the kind changes, so record 9 gets a finding of its own although
         // it is of the same kind as 4 and 5.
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
      {"a record and a byte of the next, an entry and a byte after the end marker",
       [](const FileDir& d) {
         // Twenty bytes are record 1 and one byte of record 2. The piece counts as a record, so
         // the summary says 2 data records and record 2 is reported as named by no entry. With one
         // entry and one byte left over in the index, this row also covers the singular wordings.
         d.write("SALES.DTA", d.read("SALES.DTA").substr(0, 20));
         d.write("SALES.INX", d.read("SALES.INX").substr(0, 8) + endMarker(8) + "x");
       },
       {"SALES.DTA: length 20 is not a multiple of the record length 19 (1 record and 1 byte)",
        "SALES.INX: 1 byte after the end marker", "SALES.DTA: record 2: named by no entry"},
       "SALES: 3 problems; 1 entry (1 live, 0 deleted), 2 data records"},
      {"an end marker cut short", [](const FileDir& d) { d.write("SALES.INX", d.read("SALES.INX").substr(0, 3 * 8 + 2)); },
       {"SALES.INX: the end marker is cut short: 2 of 8 bytes"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      // What a change cut short left is told as what the next writer will do, not as the damage
      // it would seem to be until then.
      {"an import stopped after its commit point",
       [](const FileDir& d) {
         importedRecords(d);
         std::string inx = d.read("SALES.INX");
         // The end marker at offset 24 gives way to two entries and a new marker. This is done to
         // a copy that goes into the journal alone: SALES.INX keeps its three entries, as when a
         // run stops between its commit and the rewriting of the index.
         inx.replace(3 * 8, 8, entry("AdAk", 4) + entry("BaBo", 5) + endMarker(8));
         keptJournal(d, 3 * 19, inx);
       },
       {"SALES.INX.JOURNAL: a change was cut short after its commit point; the next editor or command that changes "
        "the database finishes it"},
       "SALES: 1 problem"},
      {"a journal cut short while its description was written",
       [](const FileDir& d) { d.write("SALES.INX.JOURNAL", "TABLORIX CHANGE\r\ndata app"); },
       {"SALES.INX.JOURNAL: a change was cut short before its commit point, so the database is as it was; the next "
        "editor or command that changes the database takes it back"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      // The records it added are no part of the database: not told as records no entry names.
      {"an import stopped before its commit point",
       [](const FileDir& d) {
         importedRecords(d);
         // With no entries passed, the journal is not committed. The length in it, 57, is what
         // lets the check leave records 4 and 5 out, so it counts 3 data records and finds nothing
         // but the journal.
         keptJournal(d, 3 * 19);
       },
       {"SALES.INX.JOURNAL: a change was cut short before its commit point, so the database is as it was; the next "
        "editor or command that changes the database takes it back, cutting SALES.DTA back to its 57 bytes"},
       "SALES: 1 problem; 3 entries (2 live, 1 deleted), 3 data records"},
      {"a --create stopped before its commit point",
       [](const FileDir& d) {
         ChangeRecord r;
         r.header = ChangeRecord::Header::Make;
         r.headerLength = 24;
         r.data = ChangeRecord::Data::Make;
         r.index = ChangeRecord::Index::Make;
         // The three database files stay whole in this row; the journal alone leads to the
         // finding, and nothing else is counted.
         d.write("SALES.INX.JOURNAL", describedText(r));
       },
       {"SALES.INX.JOURNAL: a --create was cut short; the next editor or command that changes the database, or "
        "--create of the name, removes the files it made"},
       "SALES: 1 problem"},
  };
  return cases;
}

std::vector<std::string> reportLines(const FileDir& d, const CheckReport& r) {
  std::vector<std::string> lines;
  // Findings carry full paths, which differ from one temporary directory to the next. Cutting the
  // directory off leaves texts the table can state.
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
    // A missing file is written as "-", which tells it from an empty one, so a file that the check
    // created would show up as a difference.
    const auto files = [&] {
      std::string all;
      for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL"})
        all += (d.exists(f) ? d.read(f) : "-") + "|";
      return all;
    };
    // Taken after the damage, since it is the damaged state that must survive the check.
    const std::string before = files();
    const CheckReport r = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
    EXPECT_FALSE(r.inUse);
    EXPECT_EQ(reportLines(d, r), c.findings);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(checkSummary("SALES", r), c.summary);
  }
}

// The result is not looked at: with both files gone, the test asks only that opening them for the
// check does not leave empty ones behind.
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
  // Closing the index file ends the editor's hold on the database; without it the editor would
  // still be in the way of the second half.
  closeRecordFile(editor.db.indexFile);
  LoadedDatabase reader;
  // The last option opens for reading only. The reader stays open during the check that follows,
  // which shows that the two can share the database.
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_FALSE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).inUse);
}

TEST(DatabaseCheck, ShowsKeysInTheCodePage) {
  FileDir d;
  writeDatabase(d.path(""), threeRecords());
  // The literal is split because a hex escape takes in all the hex digits after it, and the "B"
  // would become part of "\x81". In code page 850 the bytes 94 and 81 are "ö" and "ü".
  replaceEntry(d, 1, entry("\x94\x81" "Bo", 1));
  const CheckReport r = checkDatabase(d.sales(), *findCodePage(850), systemFileCalls());
  // Stops the test here if the count is wrong, as the next line reads the first finding.
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].text, "entry 1: key \"öüBo\" disagrees with record 1, whose key is \"SmBo\"");
}

// The directory is empty. A header without fields or a missing index is a finding in the report,
// but a header that is not there ends the check with ENOENT from opening it.
TEST(DatabaseCheck, AHeaderThatCannotBeOpenedIsAFailure) {
  FileDir d;
  EXPECT_EQ(failureOf([&] { checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()); }), failedAt(ENOENT, site::HeaderOpen));
}

}  // namespace
}  // namespace tablorix::testing
