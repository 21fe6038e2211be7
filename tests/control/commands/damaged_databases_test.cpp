// Databases as people have them (sorted by hand in the index alone, with a record no entry
// names, damaged in each way, cut inside a record, sound) through --check, --repair, --pack and
// --export, each output and each file compared byte for byte with what is expected; then through
// each command that changes records, which refuses what the export refuses.
#include <gtest/gtest.h>

#include <optional>

#include "control/commands/command_run.h"
#include "dbfiles/change_record.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// NAME 10 and CITY 8: records of 19 characters, Decimal entries of 8.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}};

// Fills both fields of kFields in order, so the values must fit in 10 and 8 characters for the
// record to have the 19 characters the lengths below count on.
std::string rec(const std::string& name, const std::string& city) { return dataRecord(kFields, {name, city}); }
// Expects a key of 4 characters, two from each field, which with a 4-character number makes the
// entry of 8: e("SmBo", 1) names record 1, Smith of Boston. Nothing here checks the key, so a case
// can give one that disagrees with its record.
std::string e(const std::string& key, int n) { return key + decimalNumber(n); }

// Their keys are SmBo, JoDe and AdAk. The three differ in both fields, so a record or entry out of
// place shows in a byte comparison, and neither NAME nor CITY repeats unless a test adds a record.
const std::string S = rec("Smith", "Boston"), J = rec("Jones", "Denver"), A = rec("Adams", "Akron");
// DEL begins with "/", which is what makes a record deleted; HOLE holds only code 0, as a record
// never written does. Both have the full record length, so the records after them keep their
// numbers.
const std::string DEL(19, '/'), HOLE(19, '\0'), Z(1, kEndOfFileMark);
// Repair is expected to keep M, or to complete one cut short, and to write NM where there was no
// marker at all. Pack ends with NM an index it writes, and leaves M where the index needs no
// change, as after a data file cut inside a record.
const std::string M = endMarker(8), NM = "\\   0000";  // an end marker, and one written anew

// One database and what four commands make of it. Check, repair, pack and export are each judged
// from the same starting files, so the packed fields tell what pack does with the damage itself,
// not with a database repaired first.
struct Case {
  const char* what;
  // The whole data file as bytes, so its length matters: 57 is three whole records, 50 is two and
  // 12 bytes of a third, and 39 can be two records and an end-of-file mark.
  std::string data;
  std::optional<std::string> index;  // nothing: no index file
  std::string check;                 // the outputs, {D} standing for the directory
  // Repair keeps the good entries in their order and puts the added ones after them, before the
  // end marker. The data stays as it was except where the last record is cut short: there 12 bytes
  // are padded with 7 of code 0 to make 19.
  std::string repair, repairedIndex, repairedData;
  // Pack writes the live records in index order and numbers them from 1. With Smith, a deleted
  // record and Adams under entries for 3, 2 and 1, the data becomes Adams, Smith and the entries
  // AdAk 1, SmBo 2.
  std::string pack, packedIndex, packedData;
  // The export names only the problems that matter to it, so this can be shorter than what check
  // lists: of two deleted marks that disagree, the export names the deleted entry over a live
  // record and not the live entry over a deleted one. On a refusal exportOut is empty, so no part
  // of the rows may have been written.
  std::string exportOut, exportErr;
  // 1 for a refusal, 0 for an export, also for one that warns; a warning shows in exportErr alone.
  int exportStatus;
};

// Serves also as the sign of a sound case: the test compares a case's repair text with it to tell
// whether check must have passed, so a sound case has to use this constant.
const std::string kNothingToRepair =
    "{D}SALES: nothing to repair: every record has one entry, which agrees with it; no file written\n";
// The opening " (" is relied on: changeErr looks for " no row (" to find the place where this text
// follows the warning.
const std::string kCheckLists = " (tablorix --check lists them, tablorix --repair mends them)\n";
// Gives the last line of a refusal, after the lines that name the problems. The count is of the
// problems the export names, not of those check finds: notExported(1) reads "(1 problem; ..." and
// notExported(3) "(3 problems; ...".
std::string notExported(int problems) {
  return "tablorix: {D}SALES: not exported: its index does not name each record once (" + std::to_string(problems) +
         (problems == 1 ? " problem" : " problems") + "; tablorix --check lists them, tablorix --repair mends them)\n";
}
// Fits a case with a single harmless problem, such as a key that disagrees with its record, since
// the count is part of the text.
const std::string kOneWarning = "tablorix: {D}SALES: exported all the same: 1 problem that changes no row" + kCheckLists;
// For a pack that rewrites both files. Where only one changes, the case spells out the one backup
// instead, because a file left as it was gets none.
const std::string kBothBackups = "; the old data file is {D}SALES.DTA.~1~ and the old index {D}SALES.INX.~1~\n";

// The tests share this one table, so a case added here also goes through the writers, the plain
// import and the duplicates list. It must then hold to what those tests assume: records of 19
// characters, and no backslash in an index before its end marker.
const std::vector<Case>& cases() {
  // Built at the first call, which comes from a running test, when the constants it is put
  // together from have been initialised.
  static const std::vector<Case> all = {
      {"sound, sorted by hand, with a deleted record", S + DEL + A, e("AdAk", 3) + e("/oDe", 2) + e("SmBo", 1) + M,
       "{D}SALES: ok; 3 entries (2 live, 1 deleted), 3 data records\n",
       kNothingToRepair, e("AdAk", 3) + e("/oDe", 2) + e("SmBo", 1) + M, S + DEL + A,
       "{D}SALES: packed: 2 records, in index order, 1 left out, decimal record numbers" + kBothBackups,
       e("AdAk", 1) + e("SmBo", 2) + NM, A + S,
       "NAME,CITY\r\nAdams,Akron\r\nSmith,Boston\r\n", "", 0},
      {"sound, in record order, nothing deleted", S + J, e("SmBo", 1) + e("JoDe", 2) + M,
       "{D}SALES: ok; 2 entries (2 live, 0 deleted), 2 data records\n",
       kNothingToRepair, e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "{D}SALES: nothing to pack: no deleted record, and the records stand in index order; no file written\n",
       e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\n", "", 0},
      {"a record no entry names", S + J + A, e("JoDe", 2) + e("SmBo", 1) + M,
       "{D}SALES.DTA: record 3: named by no entry\n{D}SALES: 1 problem; 2 entries (2 live, 0 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (3 live, 0 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order; 1 added for a record no entry named; the old index is {D}SALES.INX.~1~\n",
       e("JoDe", 2) + e("SmBo", 1) + e("AdAk", 3) + M, S + J + A,
       "{D}SALES: packed: 3 records, in index order, 0 left out, decimal record numbers" + kBothBackups,
       e("JoDe", 1) + e("SmBo", 2) + e("AdAk", 3) + NM, J + S + A,
       "", "tablorix: {D}SALES.DTA: record 3: named by no entry\n" + notExported(1), 1},
      {"a deleted record left out of the index", S + DEL + A, e("SmBo", 1) + e("AdAk", 3) + M,
       "{D}SALES.DTA: record 2: deleted, and named by no entry\n"
       "{D}SALES: 1 problem; 2 entries (2 live, 0 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (2 live, 1 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order; 1 added for a record no entry named; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("AdAk", 3) + e("/   ", 2) + M, S + DEL + A,
       "{D}SALES: packed: 2 records, in index order, 1 left out, decimal record numbers" + kBothBackups,
       e("SmBo", 1) + e("AdAk", 2) + NM, S + A,
       "NAME,CITY\r\nSmith,Boston\r\nAdams,Akron\r\n",
       "tablorix: {D}SALES.DTA: record 2: deleted, and named by no entry\n" + kOneWarning, 0},
      {"an entry past the data, and two naming one record", S + J + A, e("SmBo", 1) + e("JoDe", 9) + e("AdAk", 1) + M,
       "{D}SALES.INX: entry 2: record 9 is past the end of the data file (3 records)\n"
       "{D}SALES.INX: entry 3: names record 1, as entry 1 does\n{D}SALES.DTA: records 2 to 3: named by no entry\n"
       "{D}SALES: 3 problems; 3 entries (2 live, 0 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (3 live, 0 deleted), decimal record numbers; of the old entries 1 kept in their "
       "order, 2 left out, naming no record to keep; 2 added for records no entry named; the old index is "
       "{D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M, S + J + A,
       "{D}SALES: packed: 3 records, in index order, 0 left out, decimal record numbers; the data file needed no "
       "change; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + NM, S + J + A,
       "",
       "tablorix: {D}SALES.INX: entry 2: record 9 is past the end of the data file (3 records)\n"
       "tablorix: {D}SALES.INX: entry 3: names record 1, as entry 1 does\n"
       "tablorix: {D}SALES.DTA: records 2 to 3: named by no entry\n" + notExported(3), 1},
      {"record numbers below 1", S + J, e("XXXX", 0) + e("SmBo", 1) + "JoDe-002" + M,
       "{D}SALES.INX: entry 1: record number 0\n{D}SALES.INX: entry 3: record number -2\n"
       "{D}SALES.DTA: record 2: named by no entry\n{D}SALES: 3 problems; 3 entries (1 live, 0 deleted), 2 data records\n",
       "{D}SALES: repaired: 2 entries (2 live, 0 deleted), decimal record numbers; of the old entries 1 kept in their "
       "order, 2 left out, naming no record to keep; 1 added for a record no entry named; the old index is "
       "{D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "{D}SALES: packed: 2 records, in index order, 0 left out, decimal record numbers; the data file needed no "
       "change; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + NM, S + J,
       "",
       "tablorix: {D}SALES.INX: entry 1: record number 0\ntablorix: {D}SALES.INX: entry 3: record number -2\n"
       "tablorix: {D}SALES.DTA: record 2: named by no entry\n" + notExported(3), 1},
      {"a key that disagrees with its record", S + J, e("SmXX", 1) + e("JoDe", 2) + M,
       "{D}SALES.INX: entry 1: key \"SmXX\" disagrees with record 1, whose key is \"SmBo\"\n"
       "{D}SALES: 1 problem; 2 entries (2 live, 0 deleted), 2 data records\n",
       "{D}SALES: repaired: 2 entries (2 live, 0 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order (1 of them mended to agree with its record); the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "{D}SALES: packed: 2 records, in index order, 0 left out, decimal record numbers; the data file needed no "
       "change; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + NM, S + J,
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\n",
       "tablorix: {D}SALES.INX: entry 1: key \"SmXX\" disagrees with record 1, whose key is \"SmBo\"\n" + kOneWarning, 0},
      {"deleted marks that disagree with the records", S + DEL + A, e("/mBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M,
       "{D}SALES.INX: entry 1: deleted, but record 1 is not (it does not begin with \"/\")\n"
       "{D}SALES.INX: entry 2: live, but record 2 is deleted (it begins with \"/\")\n"
       "{D}SALES: 2 problems; 3 entries (2 live, 1 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (2 live, 1 deleted), decimal record numbers; of the old entries 3 kept in their "
       "order (2 of them mended to agree with their records); the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("/oDe", 2) + e("AdAk", 3) + M, S + DEL + A,
       "{D}SALES: packed: 2 records, in index order, 1 left out, decimal record numbers" + kBothBackups,
       e("SmBo", 1) + e("AdAk", 2) + NM, S + A,
       "", "tablorix: {D}SALES.INX: entry 1: deleted, but record 1 is not (it does not begin with \"/\")\n" + notExported(1), 1},
      {"a live entry over a record never written", S + HOLE + A, e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M,
       "{D}SALES.INX: entry 2: live, but record 2 was never written (it holds only code 0)\n"
       "{D}SALES: 1 problem; 3 entries (3 live, 0 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (2 live, 1 deleted), decimal record numbers; of the old entries 3 kept in their "
       "order (1 of them mended to agree with its record); the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("/oDe", 2) + e("AdAk", 3) + M, S + HOLE + A,
       "{D}SALES: packed: 2 records, in index order, 1 left out, decimal record numbers" + kBothBackups,
       e("SmBo", 1) + e("AdAk", 2) + NM, S + A,
       "", "tablorix: {D}SALES.INX: entry 2: live, but record 2 was never written (it holds only code 0)\n" + notExported(1), 1},
      {"a data file cut inside a record", S + J + A.substr(0, 12), e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M,
       "{D}SALES.DTA: length 50 is not a multiple of the record length 19 (2 records and 12 bytes)\n"
       "{D}SALES: 1 problem; 3 entries (3 live, 0 deleted), 3 data records\n",
       "{D}SALES: repaired: 3 entries (3 live, 0 deleted), decimal record numbers; of the old entries 3 kept in their "
       "order; the last record, cut short, padded with 7 bytes of code 0; the old data file is {D}SALES.DTA.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M, S + J + A.substr(0, 12) + std::string(7, '\0'),
       "{D}SALES: packed: 3 records, in index order, 0 left out, decimal record numbers; the old data file is "
       "{D}SALES.DTA.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + e("AdAk", 3) + M, S + J + A.substr(0, 12) + std::string(7, '\0'),
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\nAdams,Ak\r\n",
       "tablorix: {D}SALES.DTA: length 50 is not a multiple of the record length 19 (2 records and 12 bytes)\n" +
           kOneWarning, 0},
      {"bytes after the end marker", S + J, e("SmBo", 1) + e("JoDe", 2) + M + "junk",
       "{D}SALES.INX: 4 bytes after the end marker\n{D}SALES: 1 problem; 2 entries (2 live, 0 deleted), 2 data records\n",
       "{D}SALES: repaired: 2 entries (2 live, 0 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order; 4 bytes after the end marker left out; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "{D}SALES: packed: 2 records, in index order, 0 left out, decimal record numbers; the data file needed no "
       "change; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + NM, S + J,
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\n",
       "tablorix: {D}SALES.INX: 4 bytes after the end marker\n" + kOneWarning, 0},
      {"an end marker cut short", S + J, e("SmBo", 1) + e("JoDe", 2) + "\\ ",
       "{D}SALES.INX: the end marker is cut short: 2 of 8 bytes\n"
       "{D}SALES: 1 problem; 2 entries (2 live, 0 deleted), 2 data records\n",
       "{D}SALES: repaired: 2 entries (2 live, 0 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order; the end marker, cut short, completed; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + M, S + J,
       "{D}SALES: packed: 2 records, in index order, 0 left out, decimal record numbers; the data file needed no "
       "change; the old index is {D}SALES.INX.~1~\n",
       e("SmBo", 1) + e("JoDe", 2) + NM, S + J,
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\n",
       "tablorix: {D}SALES.INX: the end marker is cut short: 2 of 8 bytes\n" + kOneWarning, 0},
      {"no end marker", S + J, e("JoDe", 2) + e("SmBo", 1),
       "{D}SALES.INX: no end marker among the first 4000 entries\n{D}SALES: 1 problem\n",
       "{D}SALES: repaired: 2 entries (2 live, 0 deleted), decimal record numbers; of the old entries 2 kept in their "
       "order; the end marker made anew; the old index is {D}SALES.INX.~1~\n",
       e("JoDe", 2) + e("SmBo", 1) + NM, S + J,
       "{D}SALES: packed: 2 records, in index order, 0 left out, decimal record numbers" + kBothBackups,
       e("JoDe", 1) + e("SmBo", 2) + NM, J + S,
       "",
       "tablorix: {D}SALES.INX: the index has no end marker among its first 4000 entries (--check tells more, "
       "--repair rebuilds it)\n", 1},
      // As DOS programs leave files: an end-of-file mark (Ctrl-Z) after the last record and after
      // the index, read as the end of each file and kept where no file is written.
      {"end-of-file marks after the data and after the index", S + J + Z, e("SmBo", 1) + e("JoDe", 2) + M + Z + Z,
       "{D}SALES: ok; 2 entries (2 live, 0 deleted), 2 data records\n",
       kNothingToRepair, e("SmBo", 1) + e("JoDe", 2) + M + Z + Z, S + J + Z,
       "{D}SALES: nothing to pack: no deleted record, and the records stand in index order; no file written\n",
       e("SmBo", 1) + e("JoDe", 2) + M + Z + Z, S + J + Z,
       "NAME,CITY\r\nSmith,Boston\r\nJones,Denver\r\n", "", 0},
      {"no index", S + DEL, std::nullopt,
       "{D}SALES.INX: missing; --repair makes it anew from the data file\n{D}SALES: 1 problem\n",
       "{D}SALES: index made from the data file: 2 entries (1 live, 1 deleted), decimal record numbers\n",
       e("SmBo", 1) + e("/   ", 2) + NM, S + DEL,
       "{D}SALES: packed: 1 record, in index order, 1 left out, decimal record numbers; the old data file is "
       "{D}SALES.DTA.~1~\n",
       e("SmBo", 1) + NM, S,
       "", "tablorix: {D}SALES.INX: missing (--repair makes it from the data file)\n", 1},
  };
  return all;
}

// Makes an expected text fit the directory of one test, with "{D}SALES" becoming the full path of
// the database. path("") therefore has to end in its separator.
std::string inDirectory(const FileDir& d, std::string text) {
  // The search starts again from the beginning after each replacement, so it ends only if the
  // directory's own path does not contain "{D}".
  for (size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, d.path(""));
  return text;
}

// The header is the same sound one for each case; only the data and the index carry damage.
void writeCase(const FileDir& d, const Case& c) {
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", c.data);
  // An index that is absent differs from one that is empty: without a value no file is made, which
  // is the case where check reports it missing.
  if (c.index) d.write("SALES.INX", *c.index);
}

TEST(DamagedDatabases, ThroughEachCommand) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FileDir d;
    writeCase(d, c);
    // Check goes before repair in this directory, as afterwards there would be no damage left to
    // report.
    const Ran check = run("check", {d.sales()});
    EXPECT_EQ(check.out, inDirectory(d, c.check));
    EXPECT_EQ(check.err, "");
    // The status is read off the expected text: "SALES: ok; 3 entries" means 0, and a text that
    // counts problems means 1.
    EXPECT_EQ(check.status, c.check.find("SALES: ok") != std::string::npos ? 0 : 1);

    // A database --check passes is one repair leaves as it is; after any repair, check passes.
    const Ran repair = run("repair", {d.sales()});
    EXPECT_EQ(repair.status, 0);
    EXPECT_EQ(repair.out, inDirectory(d, c.repair));
    EXPECT_EQ(repair.err, "");
    // Compared byte for byte, so the order counts too. Where entries 1 and 3 both name record 1,
    // the first keeps it and the other is left out; records 2 and 3 then get new entries at the
    // end.
    EXPECT_EQ(d.read("SALES.INX"), c.repairedIndex);
    EXPECT_EQ(d.read("SALES.DTA"), c.repairedData);
    // Holds the table to its own rule in both directions: a case that check passes must expect
    // nothing to repair, and one with a problem must expect a repair.
    EXPECT_EQ(check.status == 0, c.repair == kNothingToRepair);
    // Checked with the program itself as well as with the expected bytes, so that repair and check
    // cannot differ on what is sound.
    EXPECT_EQ(run("check", {d.sales()}).status, 0);

    // A second directory with the damage as it was, because the first now holds the repaired
    // files. Pack must cope without a repair before it.
    FileDir p;
    writeCase(p, c);
    const Ran pack = run("pack", {p.sales()});
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.out, inDirectory(p, c.pack));
    EXPECT_EQ(pack.err, "");
    EXPECT_EQ(p.read("SALES.INX"), c.packedIndex);
    EXPECT_EQ(p.read("SALES.DTA"), c.packedData);
    // The new record numbers have to agree with the moved records, which check confirms
    // independently of the bytes given in the table.
    EXPECT_EQ(run("check", {p.sales()}).status, 0);

    // A third directory, since export must meet the damage that repair and pack have removed from
    // the other two.
    FileDir x;
    writeCase(x, c);
    const Ran exported = run("export", {x.sales()});
    // Needs no directory put in: the rows hold only field names and values.
    EXPECT_EQ(exported.out, c.exportOut);
    EXPECT_EQ(exported.err, inDirectory(x, c.exportErr));
    EXPECT_EQ(exported.status, c.exportStatus);
  }
}

// Replaces each occurrence and goes on after the text put in, so "to" may itself contain "from".
// The writers' test needs that when it replaces the end marker by an entry and the same marker; a
// search from the start would never end. "from" must not be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// What a command that changes records says where the export says exportErr.
std::string changeErr(const std::string& exportErr) {
  // Changes only the verdict and the word for what is unaffected; the lines naming the problems
  // pass through as they are. Messages with none of these phrases, as for a missing index, must
  // therefore be the same from both kinds of command.
  return replaced(replaced(replaced(exportErr, ": not exported: ", ": not changed: "), ": exported all the same: ",
                           ": used all the same: "),
                  " no row (", " no record (");
}

struct Writer {
  const char* what;
  const char* command;
  std::vector<std::string> operands;  // after the database
  // An empty value stands for an option given without one: {"update", ""} becomes a bare --update,
  // while {"where", "NAME=Smith"} carries its condition.
  std::vector<std::pair<const char*, std::string>> options;
};

// Each changes something in every case it takes: a record deleted, a duplicate's, the widths, a
// field updated, the order. (A plain import appends after every record any entry names and takes
// the index as it is.)
const std::vector<Writer> kWriters = {
    {"--delete", "delete", {}, {{"where", "NAME=Smith"}}},
    {"--dedupe", "dedupe", {"NAME"}, {}},
    {"--restructure", "restructure", {"NAME:12", "CITY:8"}, {}},
    {"--import --update", "import", {"{D}edited.csv"}, {{"update", ""}}},
    {"--sort", "sort", {"NAME"}, {}},
};

// A database whose export refuses it is one that no command changing records works on: the same
// problems named, status 1, every file as it was and none added; one whose export warns of what
// changes no row is changed with the same warning.
TEST(DamagedDatabases, ThroughEachWriterAsTheExportTakesThem) {
  for (const Case& c : cases()) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.what);
      // Made anew for each pair of case and writer, as a writer that succeeds leaves other files
      // behind than the next one should start from.
      FileDir d;
      writeCase(d, c);
      // Smith twice, for --dedupe, where a record can be added after the last whole one with its
      // entry before the end marker.
      const bool twice = c.data.size() % 19 == 0 && c.index && c.index->find(M) != std::string::npos;
      // False for a cut record (50 bytes leave 12 over), for an end-of-file mark in the data (39
      // leave 1), and for an index that is missing or lacks a whole end marker. In those cases
      // dedupe has no duplicate to find.
      if (twice) {
        d.write("SALES.DTA", c.data + S);
        // The number is that of the record just appended: 57 bytes are 3 records, so Smith's
        // second is 4. The entry goes before the marker, and bytes after the marker stay where
        // they were.
        d.write("SALES.INX", replaced(*c.index, M, e("SmBo", static_cast<int>(c.data.size() / 19) + 1) + M));
      }
      // Used by the import alone but written for each writer, before the names are listed, so that
      // it does not count as a file the command added.
      d.write("edited.csv", "record,NAME\r\n1,Smyth\r\n");
      // Run here rather than taken from the table, because the added Smith can change the wording:
      // "past the end of the data file (3 records)" then speaks of 4.
      const Ran exported = run("export", {d.sales()});  // before the writer: a sort moves the entries named
      const std::vector<std::string> names = d.names();
      const std::string before = d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA");
      std::vector<std::string> operands = {d.sales()};
      for (const std::string& o : w.operands) operands.push_back(inDirectory(d, o));
      const Ran r = run(w.command, operands, [&](CommandLine& l) {
        for (const auto& [name, value] : w.options)
          give(l, name, value.empty() ? std::nullopt : std::optional<std::string>(value));
      });
      // The export decides which half applies, so the writers are held to what it does now and not
      // to a second list of refusals.
      if (exported.status != 0) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, changeErr(exported.err));
        // Catches a backup or a journal left by a command that refused, which comparing the three
        // database files would miss.
        EXPECT_EQ(d.names(), names);
        EXPECT_EQ(d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA"), before);
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.substr(0, exported.err.size()), changeErr(exported.err));
        // Only dedupe can find nothing to do, when Smith stands in the data once. Each other
        // writer has work in any case the export accepts.
        const bool nothingToDo = std::string(w.command) == "dedupe" && !twice;
        // Compares two truths: the files are unchanged exactly when there was nothing to do. A
        // writer that reports success without writing fails here, and so does a dedupe that
        // rewrites files without need.
        EXPECT_EQ(d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA") == before, nothingToDo);
      }
    }
  }
}

// A plain import takes any index as it is, since it only appends: in every case each record and
// each entry stays as it was, the rows go after them, and nothing is refused.
TEST(DamagedDatabases, ThroughAPlainImportThatOnlyAppends) {
  for (const Case& c : cases()) {
    if (!c.index) continue;  // no index: a load refusal of its own
    SCOPED_TRACE(c.what);
    FileDir d;
    writeCase(d, c);
    d.write("rows.csv", "NAME,CITY\r\nGreen,Rome\r\n");
    const Ran r = run("import", {d.sales(), d.path("rows.csv")});
    // True only for the index without any end marker. One cut short after its first two bytes
    // still shows where the entries end, so the import is expected to go through.
    if (c.index->find(M) == std::string::npos && c.index->find("\\ ") == std::string::npos) {
      EXPECT_EQ(r.status, 1) << "no end marker: " << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    std::string data = c.data;
    // The mark is not part of a record, and the new row takes its place: of 39 bytes the first 38
    // must remain.
    if (!data.empty() && data.back() == kEndOfFileMark) data.pop_back();
    // Only whole records are held to their old bytes. Of a data file of 50 bytes, 38 are compared
    // and the 12 of the cut record are left out.
    EXPECT_TRUE(d.read("SALES.DTA").starts_with(data.substr(0, data.size() - data.size() % 19)));
    // Looked for anywhere in the file, as a cut record before it means the place is not simply the
    // old length.
    EXPECT_NE(d.read("SALES.DTA").find(rec("Green", "Rome")), std::string::npos);
    // The entries end at the first backslash, where the marker begins. The marker and what follows
    // it are left out, since the new entry goes in there.
    const std::string entries = c.index->substr(0, c.index->find('\\'));
    EXPECT_TRUE(d.read("SALES.INX").starts_with(entries));
  }
}

// A writer that refuses the index after its open has taken back a change cut short says first
// what the open did, as it does when it goes on: the data file cut back, and where what it held
// is kept.
TEST(DamagedDatabases, AWriterRefusingTheIndexTellsFirstWhatItsOpenTookBack) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    FileDir d;
    const std::string data = S + J + A;
    d.write("SALES.HDR", headerFile(kFields));
    // Five records, 95 bytes, of which the last two lie past the length the journal gives. They
    // stand for rows an import had appended when it stopped.
    d.write("SALES.DTA", data + rec("Baker", "Boise") + rec("Clark", "Camden"));
    d.write("SALES.INX", e("SmBo", 1) + e("JoDe", 2) + e("SmBo", 1) + M);  // record 1 twice, record 3 by none
    ChangeRecord importing;  // cut short before its commit, with more in the data file than it appends
    importing.data = ChangeRecord::Data::Append;
    // The length before the append, 3 records of 19 or 57 bytes, to which the open must cut the
    // data file back.
    importing.dataLength = static_cast<long>(data.size());
    importing.index = ChangeRecord::Index::Entries;
    // The name the open looks for beside the index; finding it is what makes the writer take the
    // change back before it looks at the entries.
    d.write("SALES.INX.JOURNAL", describedText(importing));
    d.write("edited.csv", "record,NAME\r\n1,Smyth\r\n");
    std::vector<std::string> operands = {d.sales()};
    for (const std::string& o : w.operands) operands.push_back(inDirectory(d, o));
    const Ran r = run(w.command, operands, [&](CommandLine& l) {
      for (const auto& [name, value] : w.options)
        give(l, name, value.empty() ? std::nullopt : std::optional<std::string>(value));
    });
    EXPECT_EQ(r.status, 1);
    // The order of the lines is part of the test: first what was taken back, then the problems.
    // These are counted after the cut, so record 3 alone is unnamed; with the appended records
    // still there, 4 and 5 would be unnamed too.
    EXPECT_EQ(r.err, inDirectory(d, "tablorix: {D}SALES: a change cut short before its commit point was taken back; "
                                     "SALES.DTA cut back to its 57 bytes (what it held is kept as SALES.DTA.~1~) "
                                     "(SALES.INX.JOURNAL)\n"
                                     "tablorix: {D}SALES.INX: entry 3: names record 1, as entry 1 does\n"
                                     "tablorix: {D}SALES.DTA: record 3: named by no entry\n"
                                     "tablorix: {D}SALES: not changed: its index does not name each record once (2 "
                                     "problems; tablorix --check lists them, tablorix --repair mends them)\n"));
    // The refusal does not undo the recovery: the data file stays at its 57 bytes although the
    // command itself changed nothing.
    EXPECT_EQ(d.read("SALES.DTA"), data);
  }
}

// --duplicates lists groups from the index as the export lists rows: it refuses what the export
// refuses, in the same words, and warns where it warns.
TEST(DamagedDatabases, ThroughDuplicatesAsTheExportTakesThem) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FileDir d;
    writeCase(d, c);
    // Grouped by CITY, in which no two live records of a case agree, so a list that is accepted
    // has no groups.
    const Ran listed = run("duplicates", {d.sales(), "CITY"});
    const Ran exported = run("export", {d.sales()});
    EXPECT_EQ(listed.status, exported.status);
    // The words " no row (" stay as they are here, unlike in changeErr, because this command too
    // lists rows and changes no records.
    EXPECT_EQ(listed.err, replaced(replaced(exported.err, ": not exported: ", ": not listed: "), ": exported all the same: ",
                                   ": listed all the same: "));
    if (exported.status != 0) {
      EXPECT_EQ(listed.out, "");
    } else {
      // The heading alone, with the group and record columns before the fields: finding no
      // duplicates is a success and still gives a valid CSV.
      EXPECT_EQ(listed.out, "group,record,NAME,CITY\r\n");
    }
  }
}

}  // namespace
}  // namespace tablorix::testing
