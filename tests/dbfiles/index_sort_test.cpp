#include "dbfiles/index_sort.h"

#include <gtest/gtest.h>

#include "dbfiles/database_check.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/step_crash.h"

namespace tablorix::testing {
namespace {

// NAME 10, CITY 8, N 5: records of 24 characters.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}, {"N", 5}};

// A database of these records, entry n naming record n; the names in the order sorted.
struct Sorting {
  FileDir d;
  LoadedDatabase l;
  explicit Sorting(const std::vector<RecordSpec>& records, IndexLayout layout = IndexLayout::Decimal) {
    DatabaseSpec db;
    db.fields = kFields;
    db.records = records;
    db.layout = layout;
    writeDatabase(d.path(""), db);
    load(l, d.sales());
    EXPECT_EQ(l.refusal, LoadRefusal::None);
  }
  std::vector<std::string> namesIn(const std::vector<int>& positions) const {
    const std::string data = d.read("SALES.DTA");
    std::vector<std::string> names;
    for (const int p : positions) {
      const int n = entryRecordNumber(l.db.index, entryAt(l.db.index, p));
      const std::string name = n >= 1 ? data.substr(static_cast<size_t>(n - 1) * 24, 10) : "#" + std::to_string(p);
      names.push_back(std::string(trimTrailingBlanks(name)));
    }
    return names;
  }
  // The order by the keys once the index and the data file are these.
  SortedOrder sortedWith(const std::string& inx, const std::string& dta, std::vector<SortKey> keys) {
    d.write("SALES.INX", inx);
    d.write("SALES.DTA", dta);
    load(l, d.sales());
    DataRecords records(l.db.fields, dta);
    return sortedPositions(l.db.fields, l.db.index, records, defaultCodePage(), keys);
  }
  std::vector<std::string> sorted(std::vector<SortKey> keys, const CodePage& cp = defaultCodePage()) const {
    const std::string data = d.read("SALES.DTA");
    DataRecords records(l.db.fields, data);
    return namesIn(sortedPositions(l.db.fields, l.db.index, records, cp, keys).positions);
  }
};

RecordSpec rec(const std::string& name, const std::string& city = "", const std::string& n = "") { return {{name, city, n}}; }

constexpr SortKey byName{1, false, false}, byCity{2, false, false}, byNumber{3, true, false};

TEST(SortIndex, OrdersByTheKeysInTurn) {
  using Names = std::vector<std::string>;
  const struct {
    const char* what;
    std::vector<RecordSpec> records;
    std::vector<SortKey> keys;
    Names expected;
  } cases[] = {
      {"text, without regard to case", {rec("banana"), rec("Apple"), rec("cherry"), rec("apricot")}, {byName},
       {"Apple", "apricot", "banana", "cherry"}},
      {"accented letters beside their base letters",
       {rec("Ezra"), rec("\x90mile"), rec("Eva"), rec("\x82lan"), rec("Fox"), rec("Dora"), rec("Zo\x89")}, {byName},
       {"Dora", "\x82lan", "\x90mile", "Eva", "Ezra", "Fox", "Zo\x89"}},
      {"ties keep their order", {rec("b1", "x"), rec("a", "x"), rec("b2", "X"), rec("b3", "x ")}, {byCity},
       {"b1", "a", "b2", "b3"}},
      {"blanks and the empty value first", {rec("b", "Rome"), rec("a", ""), rec("c", " Rome"), rec("d", "Oslo")}, {byCity},
       {"a", "c", "d", "b"}},
      {"descending", {rec("banana"), rec("Apple"), rec("cherry")}, {{1, false, true}}, {"cherry", "banana", "Apple"}},
      {"numbers, then what is no number in text order",
       {rec("ten", "", "10"), rec("nine", "", " 9"), rec("x", "", "abc"), rec("neg", "", "-1.5"), rec("none", "", ""),
        rec("exp", "", "2e1"), rec("half", "", ".5"), rec("plus", "", "+3"), rec("unit", "", "12kg"),
        rec("dot", "", "1."), rec("alone", "", "-")},
       {byNumber}, {"neg", "half", "dot", "plus", "nine", "ten", "exp", "none", "alone", "unit", "x"}},
      {"numbers descending, what is no number still after them",
       {rec("ten", "", "10"), rec("x", "", "abc"), rec("nine", "", "9"), rec("none", "", ""), rec("y", "", "B")},
       {{3, true, true}}, {"ten", "nine", "y", "x", "none"}},
      {"equal numbers keep their order", {rec("a", "", "1.0"), rec("b", "", "1"), rec("c", "", "01")}, {byNumber},
       {"a", "b", "c"}},
      {"a second key for the ties of the first",
       {rec("Smith", "Rome"), rec("Jones", "Oslo"), rec("Adams", "Rome"), rec("Brown", "oslo")},
       {byCity, {1, false, true}}, {"Jones", "Brown", "Smith", "Adams"}},
      {"deleted entries after the rest, in their order",
       {rec("c"), {{"z"}, true}, rec("a"), {{"y"}, true}, rec("b")}, {byName}, {"a", "b", "c", "//////////", "//////////"}},
  };
  for (const auto& c : cases) {
    const Sorting s(c.records);
    EXPECT_EQ(s.sorted(c.keys), c.expected) << c.what;
  }
}

// Entries that name no record that can be shown go to the end in their order: deleted in the
// index, naming a deleted record, numbered 0 or below, or past the end of the data file.
TEST(SortIndex, KeepsWhatCannotBeShownAtTheEndInItsOrder) {
  Sorting s({rec("d"), rec("c"), rec("b"), rec("a"), rec("0")});
  std::string inx = s.d.read("SALES.INX");
  inx.replace(0 * 10 + 6, 4, "0000");    // entry 1 names record 0
  inx.replace(1 * 10, 1, "/");           // entry 2 deleted, its record not
  inx.replace(4 * 10 + 6, 4, "0009");    // entry 5 names record 9 of 5
  std::string dta = s.d.read("SALES.DTA");
  dta[2 * 24] = '/';                     // record 3 deleted, its entry not
  const SortedOrder order = s.sortedWith(inx, dta, {byName});
  EXPECT_EQ(order.positions, (std::vector<int>{4, 1, 2, 3, 5}));
  EXPECT_EQ(order.shown, 1);
}

// An index in another order than the records (as a sort by another key leaves it) sorts the
// same: entries that tie keep their order in the index, not that of their records, and an
// entry of a deleted record goes after the rest in its place in the index.
TEST(SortIndex, TiesKeepTheIndexOrderWhateverOrderTheRecordsAreIn) {
  Sorting s({rec("b"), rec("a"), rec("b"), rec("a"), rec("b")});
  const std::string inx = s.d.read("SALES.INX");
  std::string reversed;
  for (int p = 5; p >= 1; --p) reversed += inx.substr(static_cast<size_t>(p - 1) * 10, 10);  // entry p names record 6 - p
  reversed += inx.substr(5 * 10);
  std::string dta = s.d.read("SALES.DTA");
  dta[1 * 24] = '/';  // record 2 deleted, its entry (the fourth) not
  const SortedOrder order = s.sortedWith(reversed, dta, {byName});
  EXPECT_EQ(order.positions, (std::vector<int>{2, 1, 3, 5, 4}));
  EXPECT_EQ(order.shown, 4);
}

// Code page 850 sorts its own letters: Ø beside O, Þ as "th".
TEST(SortIndex, FoldsInTheCodePageNamed) {
  const Sorting s({rec("Tor"), rec("\xE8orn"), rec("Otto"), rec("\x9D" "ra"), rec("Pia")});
  EXPECT_EQ(s.sorted({byName}, *findCodePage(850)), (std::vector<std::string>{"\x9D" "ra", "Otto", "Pia", "\xE8orn", "Tor"}));
}

std::string database(const FileDir& d) {
  return d.read("SALES.HDR") + "|" + d.read("SALES.INX") + "|" + d.read("SALES.DTA");
}

// Whether every backup there is holds this index: none is ever a part of one, or another's.
bool backupsAre(const FileDir& d, const std::string& index) {
  for (int n = 1; d.exists("SALES.INX.~" + std::to_string(n) + "~"); ++n)
    if (d.read("SALES.INX.~" + std::to_string(n) + "~") != index) return false;
  return true;
}

// Loads SALES to edit with these calls, sorts it by name; the result.
SortResult sortByName(const FileDir& d, FileCalls& calls = systemFileCalls()) {
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{calls, IndexLayout::Decimal, false});
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  openDataFile(l.db, true);
  DataRecords records(l.db.fields, l.db.dataFile);
  return sortIndex(l.db, records, defaultCodePage(), std::vector{byName});
}

void writeUnsorted(const FileDir& d, IndexLayout layout = IndexLayout::Decimal) {
  DatabaseSpec db;
  db.fields = kFields;
  db.records = {rec("Smith", "Boston", "3"), {{"Gone"}, true}, rec("adams", "Denver", "1"), rec("Brown", "Austin", "2")};
  db.layout = layout;
  db.afterEndMarker = "after";
  writeDatabase(d.path(""), db);
}

// The entries move, each as it was; the end marker and the bytes after it stay; the data file
// is not touched; the old index is kept beside; the check passes.
TEST(SortIndex, RewritesOnlyTheIndexAndKeepsTheOldOne) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    FileDir d;
    writeUnsorted(d, layout);
    const std::string inx = d.read("SALES.INX"), dta = d.read("SALES.DTA");
    const size_t findings = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings.size();  // the bytes after
    const size_t e = layout == IndexLayout::Decimal ? 10 : 8;
    const SortResult result = sortByName(d);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.sorted, 3);
    EXPECT_EQ(result.atTheEnd, 1);
    EXPECT_EQ(d.read("SALES.INX"),
              inx.substr(2 * e, e) + inx.substr(3 * e, e) + inx.substr(0, e) + inx.substr(e, e) + inx.substr(4 * e));
    EXPECT_EQ(d.read("SALES.DTA"), dta);
    EXPECT_EQ(result.backup, d.path("SALES.INX.~1~"));
    EXPECT_EQ(d.read("SALES.INX.~1~"), inx);
    EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));
    EXPECT_EQ(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings.size(), findings);
    // Sorted already: nothing is written, and no backup is made.
    const std::string sorted = d.read("SALES.INX");
    EXPECT_FALSE(sortByName(d).changed);
    EXPECT_EQ(d.read("SALES.INX"), sorted);
    EXPECT_FALSE(d.exists("SALES.INX.~2~"));
    // Another order: a backup more, the earlier one kept.
    LoadedDatabase l;
    load(l, d.sales());
    openDataFile(l.db, true);
    DataRecords records(l.db.fields, l.db.dataFile);
    EXPECT_EQ(sortIndex(l.db, records, defaultCodePage(), std::vector{byCity}).backup, d.path("SALES.INX.~2~"));
    EXPECT_EQ(d.read("SALES.INX.~2~"), sorted);
    EXPECT_EQ(d.read("SALES.INX.~1~"), inx);
  }
}

// The state after a sort's kill: what the next editor to open the database finds.
std::string afterTheNextOpen(const FileDir& d) {
  LoadedDatabase l;
  load(l, d.sales());
  return database(d);
}

// A crash at any step leaves the old index or the new one once the next open has finished a
// rewrite cut short, and the next sort gives the sorted database.
TEST(SortIndex, ACrashAtAnyStepLeavesTheOldIndexOrTheNewOne) {
  FileDir reference;
  writeUnsorted(reference);
  const std::string before = database(reference), oldIndex = reference.read("SALES.INX");
  sortByName(reference);
  const std::string after = database(reference);
  for (const bool afterTheCall : {false, true}) {
    int oldSeen = 0, newSeen = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string("crashing ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step));
      FileDir d;
      writeUnsorted(d);
      StepCrash crash;
      crash.crashAt = step;
      crash.afterTheCall = afterTheCall;
      bool crashed = false;
      try {
        sortByName(d, crash);
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      const std::string now = afterTheNextOpen(d);
      EXPECT_TRUE(now == before || now == after);
      ++(now == before ? oldSeen : newSeen);
      if (!crashed) break;
      EXPECT_TRUE(backupsAre(d, oldIndex)) << "a backup is the index before the sort, whole";
      sortByName(d);
      EXPECT_EQ(database(d), after);
      EXPECT_TRUE(d.exists("SALES.INX.~1~"));
      EXPECT_TRUE(backupsAre(d, oldIndex));
    }
    EXPECT_GT(oldSeen, 3);
    EXPECT_GT(newSeen, 0);
  }
}

// Each write, sync and other call made to fail in turn: the failure is told (as a warning past
// the commit point), and what it leaves is the old index or the new one, which the next sort
// completes; no part of a copy is left.
TEST(SortIndex, AnyCallThatFailsLeavesTheOldIndexOrTheNewOne) {
  using Call = FaultPlan::Call;
  FileDir reference;
  writeUnsorted(reference);
  const std::string before = database(reference);
  const std::string oldIndex = reference.read("SALES.INX");
  FaultPlan counter;
  sortByName(reference, counter);
  const std::string after = database(reference);
  std::vector<FaultPlan> plans;
  for (int w = 1; w <= counter.writes; ++w) plans.push_back(FaultPlan{w, 3});
  for (int s = 1; s <= counter.syncs; ++s) plans.push_back(FaultPlan{0, 0, FaultPlan::Outcome::Fails, s, ENOSPC});
  for (int kind = 1; kind < static_cast<int>(FaultPlan::kFirstLook); ++kind)
    for (int at = 1; at <= counter.madeOf(static_cast<Call>(kind)); ++at)
      if (static_cast<Call>(kind) != Call::SyncFileRange) plans.push_back(FaultPlan::failingCall(static_cast<Call>(kind), at, EIO));
  int oldSeen = 0;
  for (size_t i = 0; i < plans.size(); ++i) {
    SCOPED_TRACE("plan " + std::to_string(i));
    FileDir d;
    writeUnsorted(d);
    FaultPlan plan = plans[i];
    // Told either way: thrown before the commit point, a warning after it.
    int afterCommit = 0;
    const int thrown = failureOf([&] {
      const SortResult r = sortByName(d, plan);
      if (r.afterCommit) afterCommit = r.afterCommit->code;
    }).first;
    EXPECT_NE(thrown != 0 ? thrown : afterCommit, 0);
    const std::string now = afterTheNextOpen(d);
    EXPECT_TRUE(now == before || now == after);
    if (now == before) ++oldSeen;
    EXPECT_TRUE(backupsAre(d, oldIndex));
    sortByName(d);
    EXPECT_EQ(database(d), after);
  }
  EXPECT_GT(oldSeen, 5);
}

}  // namespace
}  // namespace tablorix::testing
