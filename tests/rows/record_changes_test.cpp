// The writers' changes made in memory: an update's rows read against live records, put into the
// index and the data; records deleted as the editor deletes them; a database laid out anew.
#include "rows/record_changes.h"

#include <gtest/gtest.h>

#include <map>

#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"
#include "rows/record_export.h"
#include "rows/record_restructure.h"

namespace tablorix::testing {
namespace {

// SALES: 1 Smith/Boston, 2 Jones/Denver (deleted), 3 Brown/Austin.
struct Sales {
  FileDir d;
  LoadedDatabase l;
  Text data;
  std::map<int, std::string> live;

  explicit Sales(DatabaseSpec database = salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true},
                                                    {{"Brown", "Austin"}}})) {
    writeDatabase(d.path(""), database);
    load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    data = d.read("SALES.DTA");
    const size_t length = static_cast<size_t>(l.db.fields.recordLength);
    for (size_t n = 1; n * length <= data.size(); ++n)
      if (data[(n - 1) * length] != '/') live[static_cast<int>(n)] = data.substr((n - 1) * length, length);
  }

  ImportRows rows(const std::string& csv) {
    ImportOptions options;
    options.liveRecord = [this](int n) {
      const auto it = live.find(n);
      return it == live.end() ? std::string_view() : std::string_view(it->second);
    };
    return readImportRows(l.db.fields, defaultCodePage(), csv, options, importRoom(l.db.index));
  }
};

std::vector<std::pair<int, std::string>> faultsOf(const ImportRows& rows) {
  std::vector<std::pair<int, std::string>> faults;
  for (const ImportFault& f : rows.faults) faults.emplace_back(f.line, f.text);
  return faults;
}

TEST(UpdateRows, ARowWithANumberIsBuiltOnItsRecordAndOnlyTheColumnsGivenChange) {
  Sales s;
  const ImportRows rows = s.rows("record,CITY\r\n3,Reno\r\n,Oslo\r\n1,Boston\r\n");
  ASSERT_EQ(rows.faultCount, 0) << rows.faults[0].text;
  EXPECT_EQ(rows.numbers, (std::vector<int>{3, 0, 1}));
  EXPECT_EQ(rows.records, dataRecord(kSalesFields, {"Brown", "Reno"}) + dataRecord(kSalesFields, {"", "Oslo"}) +
                              dataRecord(kSalesFields, {"Smith", "Boston"}));
  // A field named RECORD takes a later column of the name; the first is the numbers'.
  Sales named(salesDatabase({{{"7", "x"}}}));
  named.l.db.fields.fields[1].label = leftJustify("RECORD", 12);
  const ImportRows both = named.rows("record,RECORD\r\n1,8\r\n");
  ASSERT_EQ(both.faultCount, 0) << both.faults[0].text;
  EXPECT_EQ(both.records, dataRecord(kSalesFields, {"8", "x"}));
}

TEST(UpdateRows, ANumberThatNamesNoLiveRecordOrComesTwiceIsToldEveryTime) {
  Sales s;
  const ImportRows rows = s.rows("record,LASTNAME,deleted\r\n2,Jones,0\r\n9,Nine,0\r\nx1,Bad,0\r\n1,A,0\r\n1,B,1\r\n"
                                 "0,Zero,0\r\n3,C,0\r\n");
  EXPECT_EQ(faultsOf(rows), (std::vector<std::pair<int, std::string>>{
                                {2, "column 1 (record): record 2 is no live record of the database"},
                                {3, "column 1 (record): record 9 is no live record of the database"},
                                {4, "column 1 (record): \"x1\" is no record number"},
                                {6, "column 1 (record): record 1 is given twice (first on line 5)"},
                                {7, "column 1 (record): \"0\" is no record number"},
                            }));
  EXPECT_EQ(rows.count, 0);
  EXPECT_TRUE(rows.numbers.empty());
}

// The new data file of the records written over old, its blocks end to end.
Text everyBlock(RecordsWrittenOver& over, DataRecords& old) {
  Text data;
  for (std::string_view block = over.nextBlock(old); !block.empty(); block = over.nextBlock(old)) data += block;
  return data;
}

TEST(ApplyUpdate, ReplacesDeletesAddsAndLeavesWhatDoesNotChange) {
  Sales s(salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}}, {{"Gray", "Reno"}}}));
  const ImportRows rows = s.rows("record,CITY,deleted\r\n4,Reno,0\r\n1,Bern,0\r\n,Oslo,0\r\n2,Denver,1\r\n,Rome,1\r\n");
  ASSERT_EQ(rows.faultCount, 0) << rows.faults[0].text;
  DataRecords old(s.l.db.fields, s.data);
  RecordsWrittenOver over(s.l.db.fields.recordLength);
  Text appended;
  IndexTable& index = s.l.db.index;
  const UpdateCounts counts = applyUpdate(s.l.db.fields, index, old, over, rows, [](int n) { return n; }, appended);
  const Text data = everyBlock(over, old);
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.deleted, 1);
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(counts.unchanged, 1);
  EXPECT_EQ(data, dataRecord(kSalesFields, {"Smith", "Bern"}) + std::string(36, '/') +
                      dataRecord(kSalesFields, {"Brown", "Austin"}) + dataRecord(kSalesFields, {"Gray", "Reno"}));
  EXPECT_EQ(appended, dataRecord(kSalesFields, {"", "Oslo"}) + "/" + dataRecord(kSalesFields, {"", "Rome"}).substr(1));
  EXPECT_EQ(entryAt(index, 1), "SmBe0001");  // keyed anew
  EXPECT_EQ(entryAt(index, 2), "/oDe0002");  // marked, the rest as it was
  EXPECT_EQ(entryAt(index, 4), "GrRe0004");
}

TEST(DeleteRecords, MarksTheEntryAndFillsTheRecordAsTheEditorDoes) {
  Sales s;
  DataRecords old(s.l.db.fields, s.data);
  RecordsWrittenOver over(s.l.db.fields.recordLength);
  const int positions[] = {3, 1};
  deleteRecordsAt(s.l.db.index, over, positions);
  EXPECT_EQ(everyBlock(over, old), std::string(3 * 36, '/'));
  EXPECT_EQ(entryAt(s.l.db.index, 1), "/mBo0001");
  EXPECT_EQ(entryAt(s.l.db.index, 3), "/rAu0003");
}

// A data file of many blocks written over here and there, past its end too, and one cut short:
// the records between stand as they were, those past the end before the last written over read
// as code 0, a later write of a record wins, and each block holds whole records.
TEST(RecordsWrittenOver, KeepsEveryRecordNotWrittenOverAcrossTheBlocks) {
  constexpr int kLength = 100;
  constexpr long kRecords = 6000;  // three blocks
  Text oldData;
  for (long n = 1; n <= kRecords; ++n) oldData += leftJustify("record " + std::to_string(n), kLength);
  const Text cut = oldData.substr(0, oldData.size() - 40);  // the last record cut short
  const Text a(kLength, 'a'), b(kLength, 'b');
  for (const bool pastTheEnd : {false, true}) {
    FieldTable fields;
    fields.recordLength = kLength;
    DataRecords old(fields, cut);
    RecordsWrittenOver over(kLength);
    over.writeOver(2621, a);  // the last record of the first block
    over.deleteRecord(1);
    over.writeOver(2621, b);
    if (pastTheEnd) over.writeOver(kRecords + 3, a);
    Text data;
    std::vector<size_t> sizes;
    for (std::string_view block = over.nextBlock(old); !block.empty(); block = over.nextBlock(old)) {
      sizes.push_back(block.size());
      data += block;
    }
    Text expected = cut;
    expected.replace(0, kLength, Text(kLength, '/'));
    expected.replace(2620 * kLength, kLength, b);
    if (pastTheEnd) expected = expected.substr(0, cut.size()) + Text(40 + 2 * kLength, '\0') + a;
    EXPECT_EQ(data, expected) << pastTheEnd;
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], 2621u * kLength);
    EXPECT_EQ(sizes[1], sizes[0]);
  }
}

TEST(Restructure, TellsWhatIsWrongWithTheNewFields) {
  Sales s;
  const FieldTable& old = s.l.db.fields;
  const auto faults = [&](std::vector<std::string> operands, bool drop = false) {
    auto made = laidOutFields(old, defaultCodePage(), operands, drop);
    return std::holds_alternative<std::vector<std::string>>(made) ? std::get<std::vector<std::string>>(made)
                                                                  : std::vector<std::string>{};
  };
  EXPECT_EQ(faults({"LASTNAME:20"}), (std::vector<std::string>{"no new field takes the values of CITY (--drop drops them)"}));
  EXPECT_EQ(faults({"LASTNAME:20"}, true), std::vector<std::string>{});
  EXPECT_EQ(faults({"NAME:20=SURNAME", "CITY:9"}),
            (std::vector<std::string>{"'NAME:20=SURNAME': \"SURNAME\" is no field (the fields: LASTNAME, CITY)",
                                      "no new field takes the values of LASTNAME (--drop drops them)"}));
  EXPECT_EQ(faults({"NAME\xE2\x82\xAC:20=LASTNAME", "CITY:9"}),
            (std::vector<std::string>{"field name \"NAME\xE2\x82\xAC\": character 5 is not in code page 437"}));
  for (const char* bad : {"NAME", "NAME:", "NAME:x", "NAME:12345", ":5x"})
    EXPECT_NE(laidOutFieldFault(bad), "") << bad;
  for (const char* good : {"NAME:5", "A:B:5", "NAME:5=OLD:3", "N:0="}) EXPECT_EQ(laidOutFieldFault(good), "") << good;
}

TEST(Restructure, LaysOutEveryRecordUnderItsNumberAndKeysTheEntriesAnew) {
  for (const IndexLayout layout : {IndexLayout::Decimal, IndexLayout::Binary}) {
    DatabaseSpec database = salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Brown", "Austin"}}});
    database.layout = layout;
    Sales s(database);
    // The index in another order than the records: Brown first.
    IndexTable& index = s.l.db.index;
    const size_t e = static_cast<size_t>(index.entryLength);
    index.entries = index.entries.substr(2 * e, e) + index.entries.substr(0, 2 * e) + index.entries.substr(3 * e);
    const std::vector<std::string> operands = {"TOWN:6=CITY", "NAME:3=LASTNAME", "NOTE:4"};
    auto made = laidOutFields(s.l.db.fields, defaultCodePage(), operands, false);
    const auto& fields = std::get<std::vector<LaidOutField>>(made);
    DataRecords records(s.l.db.fields, s.data);
    const RefusedValues refused = refusedValues(s.l.db.fields, records, defaultCodePage(), fields, false);
    EXPECT_EQ(refused.count, 2);  // "Smith" and "Brown" are longer than 3
    ASSERT_EQ(refused.first.size(), 2u);
    EXPECT_EQ(refused.first[0].text, "record 1 (NAME): a value of 5 characters; the field holds 3");
    EXPECT_EQ(refusedValues(s.l.db.fields, records, defaultCodePage(), fields, true).count, 0);
    Relayout r(s.l.db.fields, fields);
    EXPECT_EQ(r.header(), "TOWN\r\n6\r\nNAME\r\n3\r\nNOTE\r\n4\r\n");
    EXPECT_EQ(r.nextBlock(records), "Boston" "Smi" "     " + std::string(14, '/') + "Austin" "Bro" "     ");
    EXPECT_EQ(r.nextBlock(records), "");
    EXPECT_EQ(r.cut(), 2);
    const auto numberOf = [&](int n) { return layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n); };
    EXPECT_EQ(r.index(s.l.db.index), "AuBr  " + numberOf(3) + "BoSm  " + numberOf(1) + "//////" + numberOf(2) +
                           "\\     " + (layout == IndexLayout::Decimal ? "0000" : "  "));
  }
}

// Values as fieldValue takes them, whatever the layout: code 0 after a value (or among its
// trailing blanks) is blanks in its new field, code 0 inside it stays; a field taken twice,
// widened, narrowed (its value cut) or new.
TEST(Restructure, LaysOutTheValuesWithoutTheirTrailingBlanksAndCode0) {
  Sales s;
  const std::string smith = std::string("Sm\0th\0", 6) + std::string(14, ' ');
  const std::string boston = std::string("Boston\0 ", 8) + std::string(7, ' ');
  const Text data = smith + boston + " " + leftJustify("Jones", 20) + leftJustify("Denver", 15) + std::string(1, '\0');
  const std::vector<LaidOutField> layout = {
      {{"CITY", 15}, 2}, {{"NAME", 20}, 1}, {{"CITY2", 4}, 2}, {{"NOTE", 3}, 0}, {{"L2", 25}, 1}};
  DataRecords records(s.l.db.fields, data);
  Relayout r(s.l.db.fields, layout);
  const std::string smi = std::string("Sm\0th", 5);
  EXPECT_EQ(r.nextBlock(records), leftJustify("Boston", 15) + smi + std::string(15, ' ') + "Bost" + "   " + smi +
                                      std::string(20, ' ') + " " + leftJustify("Denver", 15) + leftJustify("Jones", 20) +
                                      "Denv" + "   " + leftJustify("Jones", 25) + " ");
  EXPECT_EQ(r.cut(), 2);
}

// A data file of more records than a block: each block holds whole records, the blocks end to
// end are every record laid out under its number, and the entries take the keys of records in
// any block, or of none (past the data) as a record never written.
TEST(Restructure, LaysOutADataFileOfManyBlocksEveryRecordInItsPlace) {
  std::vector<RecordSpec> many;
  for (int n = 1; n <= 3999; ++n) many.push_back({{"N" + std::to_string(n), n % 7 == 0 ? "/x" : "City"}, n % 5 == 0});
  Sales s(salesDatabase(many));
  // The first entry names the last record, the second a record past the data.
  IndexTable& index = s.l.db.index;
  const size_t e = static_cast<size_t>(index.entryLength);
  const std::string number(std::string_view(entryAt(index, 3999)).substr(4));
  index.entries.replace(4, number.size(), number);
  index.entries.replace(e + 4, number.size(), decimalNumber(4000));
  const std::vector<std::string> operands = {"TOWN:6=CITY", "NAME:8=LASTNAME", "NOTE:60"};
  auto made = laidOutFields(s.l.db.fields, defaultCodePage(), operands, false);
  const auto& fields = std::get<std::vector<LaidOutField>>(made);
  DataRecords records(s.l.db.fields, s.data);
  const RefusedValues refused = refusedValues(s.l.db.fields, records, defaultCodePage(), fields, false);
  EXPECT_EQ(refused.count, 3999 / 7 - 3999 / 35);  // "/x" first, in the live records
  ASSERT_EQ(refused.first.size(), kRefusedValuesKept);
  EXPECT_EQ(refused.first[0].text, "record 7 (TOWN): begins with \"/\", which would make the record read as deleted");
  Relayout r(s.l.db.fields, fields);
  Text data;
  int blocks = 0;
  for (std::string_view block = r.nextBlock(records); !block.empty(); block = r.nextBlock(records), ++blocks) {
    EXPECT_EQ(block.size() % 75, 0u);
    EXPECT_LE(block.size(), static_cast<size_t>(Relayout::kBlockBytes));
    data += block;
  }
  EXPECT_EQ(blocks, 2);
  ASSERT_EQ(data.size(), 3999u * 75);
  for (const int n : {1, 5, 7, 3495, 3496, 3999}) {
    const std::string name = "N" + std::to_string(n);
    const std::string live = std::string(n % 7 == 0 ? "/x" : "City") + std::string(n % 7 == 0 ? 4 : 2, ' ') + name +
                             std::string(8 - name.size(), ' ') + std::string(61, ' ');  // and the blank after the fields
    EXPECT_EQ(data.substr((n - 1) * 75u, 75), n % 5 == 0 ? std::string(75, '/') : live) << n;
  }
  const Text entries = r.index(s.l.db.index);
  EXPECT_EQ(entries.substr(0, 6), "CiN3  ");  // record 3999's
  EXPECT_EQ(entries.substr(10, 10), std::string(6, '\0') + decimalNumber(4000));  // past the data: never written
}

}  // namespace
}  // namespace tablorix
