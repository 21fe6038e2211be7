#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbfiles/field_value.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Records of 36 characters, each filled with its own number, over many of the blocks a data
// file is read in.
constexpr long kRecords = 20 * DataRecords::kBlockBytes / 36;

std::string recordText(long n) {
  std::string r = std::to_string(n);
  while (r.size() < 36) r += r;
  return r.substr(0, 36);
}

struct Records {
  FileDir d;
  FieldTable fields;
  std::string data;
  explicit Records(const std::string& after) {
    d.write("SALES.HDR", headerFile(kSalesFields));
    fields = readFieldTable(d.path("SALES.HDR"), systemFileCalls());
    for (long n = 1; n <= kRecords; ++n) data += recordText(n);
    data += after;
    d.write("SALES.DTA", data);
  }
  RecordFile file() const { return openRecordFileForReading(d.path("SALES.DTA"), 36, FileRole::Data, systemFileCalls()); }
};

// In order, in jumps back and forth across blocks, and again; a last record cut short and a
// record past the end read on as code 0.
TEST(DataRecords, ReadFromTheFileInAnyOrderAsFromMemory) {
  Records r("cut");
  const RecordFile file = r.file();
  DataRecords fromFile(r.fields, file);
  DataRecords inMemory(r.fields, r.data);
  for (DataRecords* records : {&fromFile, &inMemory}) {
    ASSERT_EQ(records->count(), kRecords + 1);
    EXPECT_EQ(records->partialBytes(), 3);
    for (long n = 1; n <= kRecords; ++n) ASSERT_EQ(records->at(n), recordText(n)) << n;
    for (long n = kRecords; n >= 1; n -= 97) ASSERT_EQ(records->at(n), recordText(n)) << n;
    for (long n = 1; n <= kRecords; n += 1000) {
      ASSERT_EQ(records->at(n), recordText(n)) << n;
      ASSERT_EQ(records->at(kRecords + 1 - n), recordText(kRecords + 1 - n)) << n;
    }
    EXPECT_EQ(records->at(kRecords + 1), std::string("cut") + std::string(33, '\0'));
    EXPECT_EQ(records->at(kRecords + 2), std::string(36, '\0'));
    EXPECT_EQ(records->at(1), recordText(1));
  }
}

// End-of-file marks after the last record are no record: past it, code 0 is read.
TEST(DataRecords, EndOfFileMarksAreNoRecord) {
  Records r("\x1A\x1A");
  const RecordFile file = r.file();
  DataRecords records(r.fields, file);
  EXPECT_EQ(records.count(), kRecords);
  EXPECT_EQ(records.bytes(), kRecords * 36);
  EXPECT_EQ(records.at(kRecords), recordText(kRecords));
  EXPECT_EQ(records.at(kRecords + 1), std::string(36, '\0'));
}

// The values kept of the fields asked for are those of the records as read, whenever and in
// whatever order they are read: those a pass read before the sort's (the weighing of the
// index, in jumps), those read since, one deleted ("/" first), the last cut short; and the
// same asked again keeps them. Let go, they are made again.
TEST(DataRecords, KeepsTheValuesOfTheFieldsAskedForAsTheyAreRead) {
  Records r("cut");
  std::string& data = r.data;
  data[5 * 36] = '/';
  r.d.write("SALES.DTA", data);
  const RecordFile file = r.file();
  DataRecords fromFile(r.fields, file);
  DataRecords inMemory(r.fields, data);
  const std::vector<int> fields = {2, 1};
  for (DataRecords* records : {&fromFile, &inMemory}) {
    records->at(kRecords / 2);  // read before the values are kept
    records->keepValues(r.fields, fields);
    for (long n = kRecords + 1; n >= 1; n -= 37) records->at(n);  // a pass that jumps about
    records->keepValues(r.fields, fields);
    for (long n = 1; n <= kRecords + 1; ++n) {
      const std::string record = n == kRecords + 1 ? "cut" + std::string(33, '\0') : data.substr(static_cast<size_t>(n - 1) * 36, 36);
      ASSERT_EQ(records->keptDeleted(n), n == 6) << n;
      for (size_t i = 0; i < fields.size(); ++i)
        ASSERT_EQ(records->keptValue(n, i), fieldValue(r.fields, record, fields[i])) << n << " " << i;
    }
    records->dropKeptValues();
    records->keepValues(r.fields, std::vector<int>{1});
    EXPECT_FALSE(records->keptDeleted(7));
    EXPECT_EQ(records->keptValue(7, 0), fieldValue(r.fields, recordText(7), 1));
  }
}

}  // namespace
}  // namespace tablorix::testing
