/*
 * Exercises an index held as one string of equal-length entries, with slots counted from 1. An
 * entry is two key characters per field followed by a record number: four characters in the
 * Decimal layout, two bytes with the low byte first in the Binary one. An end marker stands in
 * slot endPos; appending puts a blank-keyed entry there and moves the marker one slot on. Later
 * steps fill in the keys or mark the entry deleted, overwriting key characters and leaving the
 * number as it was.
 */
#include "dbfiles/index_table.h"

#include <gtest/gtest.h>

#include "dbfiles/database_change.h"
#include "dbfiles/index_file.h"
#include "dbfiles/sales_index.h"

namespace tablorix::testing {
namespace {

// The index of the two-field SALES in memory, without any file.
IndexTable salesTable(IndexLayout layout) { return makeIndexTable(2, layout); }

TEST(IndexEntries, PositionsOutsideTheIndexReadAsTheEmptyEntry) {
  IndexTable t = salesTable(IndexLayout::Decimal);
  // One entry and the marker fill slots 1 and 2, so position 3 is the first past the end and 0 the
  // first before the start.
  t.entries = decimalEntry(1) + endMarker(8);
  t.endPos = 2;
  for (int position : {0, -1, -32768, 3, 4001}) {
    const std::string_view e = entryAt(t, position);
    EXPECT_EQ(e, "") << position;
    EXPECT_FALSE(isLive(t, e)) << position;
    EXPECT_FALSE(isEndMarker(e)) << position;
    EXPECT_FALSE(isDeleted(e)) << position;
    EXPECT_EQ(entryRecordNumber(t, e), 0) << position;
  }
}

TEST(IndexEntries, RecordNumbersInBothLayouts) {
  struct Case {
    IndexLayout layout;
    std::string number;
    int expected;
    bool live;
  };
  // Live depends on the number not being 0, so negative numbers count as live. Blanks on either
  // side are ignored, "12.5" rounds to 13, and text that is no number reads as 0. In Binary the
  // low byte comes first: 00 80 is 0x8000, which as a signed 16-bit value is -32768.
  const std::vector<Case> cases = {
      {IndexLayout::Decimal, "0012", 12, true},    {IndexLayout::Decimal, "  12", 12, true},
      {IndexLayout::Decimal, "12  ", 12, true},    {IndexLayout::Decimal, "ABCD", 0, false},
      {IndexLayout::Decimal, "0000", 0, false},    {IndexLayout::Decimal, "-001", -1, true},
      {IndexLayout::Decimal, "12.5", 13, true},    {IndexLayout::Decimal, std::string(4, '\0'), 0, false},
      {IndexLayout::Binary, binaryNumber(1), 1, true},
      {IndexLayout::Binary, "\xff\xff", -1, true},
      {IndexLayout::Binary, std::string("\x00\x80", 2), -32768, true},
      {IndexLayout::Binary, "\xff\x7f", 32767, true},
      {IndexLayout::Binary, std::string(2, '\0'), 0, false},
  };
  for (const auto& c : cases) {
    const IndexTable t = salesTable(c.layout);
    const std::string e = "SmBo" + c.number;
    EXPECT_EQ(entryRecordNumber(t, e), c.expected) << c.number;
    EXPECT_EQ(isLive(t, e), c.live) << c.number;
  }
}

TEST(IndexEntries, ADecimalNumberOutOfRangeIsAFailure) {
  const IndexTable t = salesTable(IndexLayout::Decimal);
  // Four characters can spell a huge value because exponents are read: "1e5 " is 100000. That
  // fails, whereas unreadable text such as "ABCD" quietly gives 0.
  for (const char* number : {"9e99", "1e5 ", "-9e9"}) {
    EXPECT_EQ(failureOf([&] { entryRecordNumber(t, std::string("SmBo") + number); }),
              failedAt(failure_code::OutOfRange, site::IndexNumberRange))
        << number;
  }
}

TEST(IndexAppend, CreatesTheEntryInTheEndMarkersSlot) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    LoadedSales s(sales(6, layout));
    // Read before the append, which overwrites slot 7; the same bytes must turn up again in slot
    // 8.
    const std::string marker = s.entry(7);
    EXPECT_EQ(appendIndexEntry(s.index(), 7), 7);
    const std::string number = layout == IndexLayout::Decimal ? "0007" : binaryNumber(7);
    EXPECT_EQ(s.entry(7), "    " + number);
    EXPECT_EQ(s.entry(8), marker);
    EXPECT_EQ(s.index().endPos, 8);
    // Appending leaves the changed flag alone; setting keys or deleting is what raises it.
    EXPECT_FALSE(s.index().changed);
    EXPECT_EQ(entryRecordNumber(s.index(), entryAt(s.index(), 7)), 7);
    // Seven entries and the marker: 64 bytes in Decimal with entries of 8, 48 in Binary with
    // entries of 6.
    EXPECT_EQ(s.index().entries.size(), 8u * s.index().entryLength);  // every entry its own length
  }
}

TEST(IndexAppend, GrowsA3999RecordIndexTo4000AndThenRefuses) {
  LoadedSales s(sales(3999));
  IndexTable& t = s.index();
  EXPECT_EQ(appendIndexEntry(t, 4000), 4000);
  // The marker needs a slot too, so kIndexSlots is 4001 for 4000 entries.
  EXPECT_EQ(t.endPos, kIndexSlots);
  EXPECT_EQ(s.entry(4000), "    4000");
  EXPECT_EQ(s.entry(4001), endMarker(8));
  // With the marker in the last slot there is no room to move it, so the append returns 0 and must
  // leave entries and marker untouched.
  EXPECT_EQ(appendIndexEntry(t, 4001), 0);
  EXPECT_EQ(t.endPos, kIndexSlots);
  EXPECT_EQ(s.entry(4000), "    4000");
  EXPECT_EQ(s.entry(4001), endMarker(8));
  EXPECT_EQ(s.entry(3999), decimalEntry(3999));
}

TEST(IndexAppend, AnEntryTakesTheNumberItIsGiven) {
  LoadedSales s(sales(2));
  // The result is the slot, here 3 after two entries, not the record number 41 that was passed in.
  EXPECT_EQ(appendIndexEntry(s.index(), 41), 3);
  EXPECT_EQ(s.entry(3), "    0041");
  EXPECT_EQ(entryRecordNumber(s.index(), entryAt(s.index(), 3)), 41);
}

// A new record is numbered as its entry's slot as long as no record of the data file and no
// entry has that number; otherwise it comes after both, so that no record that exists is ever
// written over.
TEST(IndexAppend, ANewRecordNeverTakesTheNumberOfARecordThatExists) {
  // The first choice is the slot at endPos. With entries {1, 2, 4} and 3 data records that is 4,
  // which an entry already names, so the result is one past the larger of 3 and 4, which is 5.
  const struct {
    const char* what;
    IndexLayout layout;
    std::vector<int> numbers;  // the entries' record numbers, slot 1 on
    long dataRecords;
    // Rows to be added together take consecutive numbers, so the whole run has to be free. Entries
    // {1, 2, 6} with three rows would need 4 to 6; 6 is taken, so the run starts at 7.
    int count;
    // The first number of the run, or 0 if its last number would not fit the layout: 9999 in four
    // digits, 32767 in two bytes. Three rows after 9997 records would end at 10000, hence 0.
    int expected;
  } cases[] = {
      {"the usual case: the data file ends where the index does", IndexLayout::Decimal, {1, 2, 3}, 3, 1, 4},
      {"an index shorter than its data file", IndexLayout::Decimal, {1, 2}, 3, 1, 4},
      {"a repaired index that left a deleted record out", IndexLayout::Binary, {1, 3}, 3, 1, 4},
      {"a data file run on far past the index", IndexLayout::Decimal, {1}, 40, 1, 41},
      {"a data file shorter than the index", IndexLayout::Decimal, {1, 2, 3, 4, 5}, 2, 1, 6},
      {"the slot's number named by an entry", IndexLayout::Decimal, {1, 2, 4}, 3, 1, 5},
      {"a number beyond the slot named", IndexLayout::Decimal, {1, 9, 2}, 3, 1, 4},
      {"rows whose later slot is named", IndexLayout::Decimal, {1, 2, 6}, 3, 3, 7},
      {"rows past every number named", IndexLayout::Decimal, {1, 2, 9}, 3, 3, 4},
      {"entries of no record and below 1", IndexLayout::Binary, {0, -5, 2}, 2, 1, 4},
      {"an empty index over an empty data file", IndexLayout::Decimal, {}, 0, 1, 1},
      {"no decimal number left", IndexLayout::Decimal, {1}, 9999, 1, 0},
      {"the last decimal number", IndexLayout::Decimal, {1}, 9998, 1, 9999},
      {"rows that would run past it", IndexLayout::Decimal, {1}, 9997, 3, 0},
      {"binary numbers go on", IndexLayout::Binary, {1}, 9999, 1, 10000},
      {"no binary number left", IndexLayout::Binary, {1}, 32767, 1, 0},
  };
  for (const auto& c : cases) {
    IndexTable t = makeIndexTable(2, c.layout);
    // An index without entries is still a marker in slot 1, which appendIndexEntry needs as its
    // starting point.
    t.entries = endMarker(t.entryLength);
    t.endPos = 1;
    for (const int n : c.numbers) appendIndexEntry(t, n);
    EXPECT_EQ(newRecordNumber(t, c.dataRecords, c.count), c.expected) << c.what;
  }
  // A number part out of range names no record, and is passed over.
  IndexTable t = makeIndexTable(2, IndexLayout::Decimal);
  t.entries = "SmBo9e99SmBo0002" + endMarker(8);
  t.endPos = 3;
  EXPECT_EQ(newRecordNumber(t, 2), 3);
}

TEST(IndexKeys, TheKeyPartComesFromWhatEachFieldHolds) {
  struct Case {
    std::vector<std::string> texts;
    std::string key;
  };
  // A key pair is the first two characters of the text, filled up with blanks if it is shorter.
  // NUL characters count as text and are kept, which is why those strings are built with an
  // explicit length.
  const std::vector<Case> cases = {
      {{"Smith", "Boston"}, "SmBo"},
      {{"S", ""}, "S   "},  // a one-character text and an empty one
      {{std::string(65, 'x'), "Bo"}, "xxBo"},
      {{std::string("\0\0", 2), "Bo"}, std::string("\0\0Bo", 4)},
  };
  for (const auto& c : cases) {
    LoadedSales s(sales(3));
    setEntryKeys(s.index(), 2, s.l.db.fields, texts(c.texts));
    EXPECT_EQ(s.entry(2), c.key + "0002");
    EXPECT_EQ(s.entry(1), decimalEntry(1));
    EXPECT_TRUE(s.index().changed);
  }
  // A field narrower than two characters keys only what it holds.
  IndexTable narrow = makeIndexTable(1, IndexLayout::Decimal);
  narrow.entries = "xx0001" + endMarker(6);
  narrow.endPos = 2;
  FieldTable one;
  one.count = 1;
  // Fields are counted from 1. Width 1 cuts "Ab" to "A", and a blank completes the pair, so the
  // entry length stays 2 + 4.
  one.fields[1].width = 1;
  setEntryKeys(narrow, 1, one, texts({"Ab"}));
  EXPECT_EQ(std::string(entryAt(narrow, 1)), "A 0001");
}

TEST(IndexKeys, SameKeysStillMarkTheIndexChanged) {
  LoadedSales s(sales(1));
  // The keys written are the ones already there; the flag is raised without comparing old and new.
  setEntryKeys(s.index(), 1, s.l.db.fields, texts(values(1)));
  EXPECT_EQ(s.entry(1), decimalEntry(1));
  EXPECT_TRUE(s.index().changed);
}

TEST(IndexKeys, TheEndMarkerAndSlotsOutsideTheIndexAreNeverRekeyed) {
  LoadedSales s(sales(2));
  // Slot 3 holds the marker and slot 4 lies past it. Keys written over the marker would leave the
  // index without its end.
  for (int position : {0, -1, 3, 4, 4001}) {
    setEntryKeys(s.index(), position, s.l.db.fields, texts({"Smith", "Boston"}));
    markEntryDeleted(s.index(), position);
  }
  EXPECT_EQ(s.entry(3), endMarker(8));
  EXPECT_EQ(s.entry(4), "");
  EXPECT_FALSE(s.index().changed);
}

TEST(IndexKeys, AFirstFieldBeginningWithTheEndMarkerKeepsTheIndexWhole) {
  LoadedSales s(sales(3));
  setEntryKeys(s.index(), 2, s.l.db.fields, texts({"\\path", "\\dir"}));
  // An entry whose first character is a backslash reads as the end marker, so the first field's
  // leading backslash becomes a blank. The second field's pair sits inside the entry, cannot be
  // mistaken for a marker, and keeps its backslash.
  EXPECT_EQ(s.entry(2), " p\\d0002");
  EXPECT_FALSE(isEndMarker(entryAt(s.index(), 2)));
  EXPECT_TRUE(isLive(s.index(), entryAt(s.index(), 2)));
  EXPECT_EQ(entryKeyPair("\\path", 1), " p");
  EXPECT_EQ(entryKeyPair("\\path", 2), "\\p");
  // The round trip through the file shows the effect on loading: had entry 2 been taken for the
  // marker, endPos would come back as 2 and entry 3 would be lost.
  rewriteIndex(s.l.db);
  closeRecordFile(s.l.db.indexFile);

  LoadedDatabase again;
  load(again, s.d.sales());
  EXPECT_EQ(again.db.index.endPos, 4);
  EXPECT_EQ(entry(again.db, 3), decimalEntry(3));
}

TEST(IndexKeys, AFirstFieldBeginningWithTheDeletedMarkerReadsAsDeleted) {
  LoadedSales s(sales(2));
  // Unlike the backslash, a leading slash goes into the key unchanged, so the entry is
  // indistinguishable from one marked deleted.
  setEntryKeys(s.index(), 1, s.l.db.fields, texts({"/x", "Bo"}));
  EXPECT_TRUE(isDeleted(entryAt(s.index(), 1)));
}

TEST(IndexDelete, MarksTheEntryAndKeepsItsNumber) {
  LoadedSales s(sales(3));
  markEntryDeleted(s.index(), 2);
  // Only the first key character is replaced. The number part survives, so the record can still be
  // found from a deleted entry.
  EXPECT_EQ(s.entry(2), "/" + decimalEntry(2).substr(1));
  EXPECT_TRUE(isDeleted(entryAt(s.index(), 2)));
  EXPECT_FALSE(isLive(s.index(), entryAt(s.index(), 2)));
  EXPECT_EQ(entryRecordNumber(s.index(), entryAt(s.index(), 2)), 2);
  EXPECT_TRUE(s.index().changed);
}

}  // namespace
}  // namespace tablorix::testing
