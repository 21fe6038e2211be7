#include "records/find.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

DatabaseSpec findSales() {
  return salesDatabase({{{"Smith", "Boston"}},
                        {{"Smythe", "Denver"}},
                        {{"Smi", "Austin"}},
                        {{"S", "Salem"}},
                        {{" Sam", "Reno"}},
                        {{"smith", "Dover"}},
                        {{"Smith", "Austin"}}});
}

struct FindCase {
  const char* what;
  std::vector<std::string> keys;  // typed on the first record; the last key waits on the result
  int shown;                      // position shown, or 0 for the not-found message
};

TEST(Find, PrefixMatchesWithTheIndexPrefilter) {
  const FindCase cases[] = {
      {"three letters", {"F8", "Smi", "Enter"}, 1},
      {"three letters, next", {"F8", "Smy", "Enter"}, 2},
      {"a one-letter criterion keys as letter and blank", {"F8", "S", "Enter"}, 4},
      {"a leading blank counts", {"F8", " S", "Enter"}, 5},
      {"case matters", {"F8", "sm", "Enter"}, 6},
      {"two fields", {"F8", "Smith", "Down", "Home", "Au", "Enter"}, 7},
      {"no match", {"F8", "Smz", "Enter"}, 0},
      {"Alt-F, accepted with F5", {"Alt-F", "Sa", "Down", "F5"}, 0},
      {"accepted with PgDn", {"F8", "Down", "Den", "PgDn"}, 2},
      {"accepted with Alt-S", {"F8", "Down", "Sal", "Alt-S"}, 4},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, findSales());
    h.run({"sales"}, c.keys);
    const TextScreen& s = h.lastWait();
    if (c.shown == 0) {
      EXPECT_EQ(trimmedRow(s, 2), "Search field not found. Press enter to continue:") << c.what;
    } else {
      EXPECT_EQ(recordShown(s), c.shown) << c.what;
      EXPECT_EQ(trimmedRow(s, 25).substr(0, 5), "1Help") << c.what;
    }
  }
}

TEST(Find, OnlyTheKeyPartDecidesWhichRecordsAreRead) {
  Harness h;
  writeSales(h, findSales());
  std::string index = h.readFile("SALES.INX");
  index.replace(0, 2, "Xx");  // record 1 still begins Smith, but its key says otherwise
  index.replace(8 * 3, 2, "Sm");  // record 4's key passes, its record does not match
  h.writeFile("SALES.INX", index);
  h.run({"sales"}, {"F8", "Smit", "Enter"});
  EXPECT_EQ(recordShown(h.lastWait()), 7);
}

TEST(Find, FormAndNotFoundMessage) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"PgDn", "F8", "Zz", "Enter", "q"});
  const TextScreen& form = h.shownAtWait(2);
  EXPECT_EQ(trimmedRow(form, 2), "Enter FIND data for EXACT match, press Enter when ready:");
  EXPECT_EQ(cellAt(form, 2, 1).attribute, 4);
  EXPECT_EQ(rowText(form, 3, 14, 33), std::string(20, ' '));
  EXPECT_EQ(trimmedRow(form, 25), "");
  const TextScreen& miss = h.shownAtWait(5);
  EXPECT_EQ(miss.cursor.row, 2);
  EXPECT_EQ(miss.cursor.column, 49);
  EXPECT_EQ(h.beeps(), 1);
  // Any key answers; the record that was on screen is shown again.
  EXPECT_EQ(recordShown(h.lastWait()), 2);
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 19), "Smythe");
}

TEST(Find, NotFoundOnTheFirstRecordShowsTheFirstLiveRecordAgain) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"F8", "Zz", "Enter", " "});
  EXPECT_EQ(recordShown(h.lastWait()), 1);
}

TEST(Find, ErasedCriteriaMatchTheNextRecord) {
  Harness h;
  DatabaseSpec db = findSales();
  db.records[0].deleted = true;
  writeSales(h, db);
  // Erased criteria: every pair is the wildcard; the deleted entry 1 matches but is skipped.
  h.run({"sales"}, {"F8", "ab", "Home", "Ctrl-End", "Enter"});
  EXPECT_EQ(recordShown(h.lastWait()), 2);
}

TEST(Find, FindNextGoesOnAfterTheMatchAndStartsOverAfterAMiss) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"F8", "Smit", "Enter", "F9", "Alt-N", " ", "F9"});
  EXPECT_EQ(recordShown(h.shownAtWait(6)), 1);
  EXPECT_EQ(recordShown(h.shownAtWait(7)), 7);
  EXPECT_EQ(trimmedRow(h.shownAtWait(8), 2), "Search field not found. Press enter to continue:");
  EXPECT_EQ(recordShown(h.lastWait()), 1);  // after the miss the scan starts at entry 1 again
}

TEST(Find, FindNextBeforeAnyFindOpensTheForm) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"F9"});
  EXPECT_EQ(trimmedRow(h.lastWait(), 2), "Enter FIND data for EXACT match, press Enter when ready:");
}

TEST(Find, AltUBlanksTheFormAndDrawsItsMessageAgain) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"F8", "Abc", "Alt-U"});
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 16), "   ");
  EXPECT_EQ(trimmedRow(h.lastWait(), 2), "Enter FIND data for EXACT match, press Enter when ready:");
  EXPECT_EQ(h.lastWait().cursor.column, 14);
}

TEST(Find, NavigationOnTheFormBeepsAndKeepsItOpen) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"PgDn", "PgDn", "F8", "PgUp", "Ctrl-PgUp", "Sm", "Enter"});
  EXPECT_EQ(h.beeps(), 2);
  EXPECT_EQ(recordShown(h.lastWait()), 1);
  Harness last;
  writeSales(last, findSales());
  last.run({"sales"}, {"F8", "Ctrl-PgDn"});
  EXPECT_EQ(recordShown(last.lastWait()), 7);
}

TEST(Find, CriteriaCarryIntoAnotherDatabase) {
  Harness h;
  writeSales(h, findSales());
  DatabaseSpec other = salesDatabase({{{"Jones", "X"}}, {{"Smith", "Y"}}, {{"Smith", "Z"}}});
  other.name = "OTHER";
  writeDatabase(h.dir.path.string(), other);
  h.run({"sales"}, {"F8", "Smith", "Enter", "Esc", "C", "other", "Enter", "F9"});
  EXPECT_EQ(recordShown(h.lastWait()), 2);  // the scan goes on after position 1
  EXPECT_EQ(rowText(h.lastWait(), 4, 14, 14), "Y");
}

// Leaving a find form in every way must leave the data file as it was: texts typed into a
// find form never reach it, neither over a record nor as a new record.
TEST(Find, FindFormTextsNeverReachTheDataFile) {
  const std::vector<std::string> ways[] = {
      {"PgDn", "F8", "Enter", "Enter"},
      {"PgDn", "Alt-F", "PgDn", "PgDn"},
      {"PgDn", "F8", "F4", "Alt-S"},
      {"PgDn", "F8", "F2", "Esc"},
      {"PgDn", "F8", "Alt-A", "Esc"},
      {"PgDn", "F8", "F5", "F5"},
      {"PgDn", "F8", "PgUp", "Enter", "Enter"},
      {"PgDn", "F8", "F8", "Enter", "Enter", "Enter"},
      {"PgDn", "F8", "Alt-U", "Enter", "F4"},
      {"PgDn", "F8", "Ctrl-PgDn", "Enter"},
      {"PgDn", "F8", "F1", " ", "Enter", "Enter"},
      {"PgDn", "F8", "Zz", "Enter", " ", "Enter"},
      {"PgDn", "F8", "Esc", "A", "Zed", "Esc", " "},
      {"PgDn", "F9", "Enter", "Enter"},
      {"F2", "Alt-F", "Enter", "PgDn"},
      {"F2", "Alt-F", "PgDn", "Esc"},
      {"F2", "Alt-N", "Enter", "PgDn"},
      {"F2", "Alt-F", "Qq", "Enter", " "},
      {"F2", "Alt-F", "Alt-Q", "A", "Esc", "Esc"},
  };
  for (const auto& way : ways) {
    Harness h;
    writeSales(h, findSales());
    const std::string data = h.readFile("SALES.DTA");
    std::vector<std::string> keys = way;
    keys.insert(keys.end(), {"Esc", "E"});
    auto r = h.run({"sales"}, keys);
    std::string described;
    for (const auto& k : way) described += k + " ";
    EXPECT_EQ(r.exitStatus, exit_status::Normal) << described;
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << described;
  }
}

// After a find form opened from the record on screen is left with nothing typed, what is typed
// next goes into that record, as read from the file, not into the form's blank texts.
TEST(Find, EditingAfterAnUntouchedFindFormEditsTheRecord) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"PgDn", "F8", "Enter", "W", "Enter", "Esc", "E"});
  EXPECT_EQ(h.readFile("SALES.DTA").substr(36, 36), dataRecord(kSalesFields, {"Wmythe", "Denver"}));
}

TEST(Find, UntouchedFindFormFromTheAddFormReturnsToABlankAddForm) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"F2", "Alt-F", "Enter"});
  EXPECT_EQ(trimmedRow(h.lastWait(), 2).substr(0, 5), "Keys:");
  EXPECT_EQ(recordShown(h.lastWait()), 8);
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 33), std::string(20, ' '));
}


// A first field beginning with "\" is keyed with a stand-in so that the entry never reads as
// the end marker; the find keys its criterion the same way and still finds the record.
TEST(Find, FirstFieldBeginningWithBackslash) {
  Harness h;
  writeSales(h, findSales());
  h.run({"sales"}, {"PgDn", "Text:\\ab", "Enter", "Ctrl-PgUp", "F8", "Text:\\a", "Enter"});
  EXPECT_EQ(recordShown(h.lastWait()), 2);
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 19), "\\abthe");
  EXPECT_EQ(h.program.db.index.endPos, 8);
}


// Candidates' records are read several at a time; an entry further on whose number cannot be
// read must not stop a find that matches before it, and ends in the error report once reached.
TEST(Find, UnreadableNumberAfterTheMatchDoesNotStopTheFind) {
  Harness h;
  writeSales(h, findSales());
  std::string index = h.readFile("SALES.INX");
  index.replace(6 * 8 + 4, 4, "9e99");  // entry 7 (Smith, Austin)
  h.writeFile("SALES.INX", index);
  auto r = h.run({"sales"}, {"F8", "Smi", "Enter", "F9", "F9"});
  EXPECT_EQ(recordShown(h.shownAtWait(5)), 1);
  EXPECT_EQ(recordShown(h.shownAtWait(6)), 3);
  EXPECT_EQ(r.exitStatus, exit_status::ErrorReport);
  EXPECT_EQ(r.fatalMessage, "Error  1001  occurred at line 203 ");
  EXPECT_EQ(r.fileMessage, "SALES.INX: a record number outside -32768..32767");
}

}  // namespace
}  // namespace tablorix::testing
