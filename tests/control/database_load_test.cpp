// The load report and its refusals, and the rewrite's message, on the scripted console.
#include "control/database_load.h"

#include <gtest/gtest.h>

#include <optional>

#include "control/browse_cycle.h"
#include "control/load_report.h"
#include "control/sales_fixture.h"
#include "dbfiles/index_table.h"

namespace tablorix::testing {
namespace {

// The refusal's message when the load was refused, nothing when it went through.
std::optional<std::string> loadSales(Harness& h, const std::string& name, const OpenOptions& options = OpenOptions{systemFileCalls()}) {
  // What the open settled is dropped here; these tests look only at the refusal and the screen.
  Settled settled;
  return loadReportedDatabase(h.program.console, h.program.db, name, options, settled);
}
// Passes the whole path, so the load does not depend on the current directory.
std::optional<std::string> loadSales(Harness& h) { return loadSales(h, (h.dir.path / "SALES").string()); }

// Makes records Name1, Name2 and so on, none deleted, so the count given is also the number of
// index entries.
DatabaseSpec sales(int records) {
  DatabaseSpec db;
  db.fields = kSalesFields;
  for (int n = 1; n <= records; ++n) db.records.push_back({{"Name" + std::to_string(n), "City"}});
  return db;
}

TEST(LoadReport, TheCountsInGreenAfterTheLoadingLineThenTheRecords) {
  Harness h;
  writeSales(h, sales(3));
  // Taken after the files are written and before the load, so that a later rise can come only from
  // the load itself.
  const int presentsBefore = h.backend.presents;
  EXPECT_EQ(loadSales(h), std::nullopt);
  EXPECT_EQ(h.row(6), "Loading HDR file");
  EXPECT_EQ(h.row(7), "Number of fields per record: 2");
  EXPECT_EQ(h.row(8), "Length of data records:      36");
  EXPECT_EQ(h.row(9), "Length of index records:     8");
  EXPECT_EQ(h.row(10), "");
  EXPECT_EQ(cellAt(h.screen(), 7, 1).attribute, 2);
  EXPECT_EQ(h.row(11), "Loading INX file  3");
  // Both counts are the 3 records. The free bytes agree with the limit: (3999 - 3) entries of 8
  // bytes make 31968.
  EXPECT_EQ(h.row(12), "Records in database:         3          31968  bytes free.");
  EXPECT_GT(h.backend.presents, presentsBefore);  // the report is seen while the index loads
  EXPECT_TRUE(h.everShown(11, "Loading INX file"));
  EXPECT_EQ(h.beeps(), 0);
}

// 3999 records are the most that load. The counter first stands without a number, then shows 999
// and rises by 1000 with each block up to 3999.
TEST(LoadReport, TheCounterIsShownAfterEveryBlockRead) {
  Harness h;
  writeSales(h, sales(3999));
  EXPECT_EQ(loadSales(h), std::nullopt);
  std::vector<std::string> shown;
  // Collects row 11 from every screen presented, in order and with repeats kept, so the comparison
  // also fails if a count is skipped or presented twice. Screens from before the line appears are
  // passed over.
  for (const TextScreen& s : h.backend.shownAtPresent)
    if (trimmedRow(s, 11).starts_with("Loading INX file")) shown.push_back(trimmedRow(s, 11));
  EXPECT_EQ(shown, (std::vector<std::string>{"Loading INX file", "Loading INX file  999", "Loading INX file  1999",
                                             "Loading INX file  2999", "Loading INX file  3999"}));
}

TEST(LoadReport, TheCounterShowsTheRecordsWhenLoadingEnds) {
  // The two ends of the range: an index with no entries but its end marker, and the fullest one
  // allowed.
  for (const int records : {0, 3999}) {
    Harness h;
    writeSales(h, sales(records));
    EXPECT_EQ(loadSales(h), std::nullopt) << records;
    EXPECT_EQ(h.row(11), "Loading INX file  " + std::to_string(records)) << records;
    // The label fills 28 + 1 columns and the digits follow, so 30 columns are compared for 0 and
    // 33 for 3999. The free bytes after them are left out.
    EXPECT_EQ(h.row(12).substr(0, 28 + 1 + std::to_string(records).size()),
              "Records in database:         " + std::to_string(records))
        << records;
  }
}

TEST(LoadReport, RefusalsStandWhereTheNextLineWouldHaveGone) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> prepare;
    // The last pair must be the refusal itself, because its text is also compared with the message
    // the load returns.
    std::vector<std::pair<int, std::string>> rows;  // rows as shown when the beep sounds
  };
  // The text is captured by value because the returned function runs long after this call has
  // ended. The empty index keeps a header case from being refused for a missing file instead.
  const auto header = [](const std::string& text) {
    return [text](Harness& h) {
      h.writeFile("SALES.HDR", text);
      h.writeFile("SALES.INX", "");
    };
  };
  // A record's length is the sum of its widths plus 1, hence 1 for no fields. With 23 pairs it is
  // 45, which is 22 * 2 + 1: the 23rd field is counted but its width is not added, and the pair G
  // is never reported. Without an end marker, as in an empty index, the count runs on to 3999 and
  // the load ends as too many records.
  const Case cases[] = {
      {"an empty header",
       header(""),
       {{7, "Number of fields per record: 0"}, {8, "Length of data records:      1"}, {10, "Too many FIELDs, 22 maximum."}}},
      {"23 pairs",
       header(headerFile(std::vector<FieldSpec>(23, {"F", 2})) + "G\r\n99999\r\n"),
       {{7, "Number of fields per record: 23"}, {8, "Length of data records:      45"}, {10, "Too many FIELDs, 22 maximum."}}},
      {"a width of 66", header("A\r\n5\r\nB\r\n66\r\n"), {{10, "Width of field 2 is 66, 0 to 65 allowed."}}},
      {"a width of -1", header("A\r\n5\r\nB\r\n-1\r\n"), {{10, "Width of field 2 is -1, 0 to 65 allowed."}}},
      {"a width of 32767", header("A\r\n5\r\nB\r\n32767\r\n"), {{10, "Width of field 2 is 32767, 0 to 65 allowed."}}},
      {"a width of -32768.4", header("A\r\n5\r\nB\r\n-32768.4\r\n"),
       {{10, "Width of field 2 is -32768, 0 to 65 allowed."}}},
      {"4000 records", [](Harness& h) { writeSales(h, sales(4000)); },
       {{11, "Loading INX file  3999"}, {12, "Too many records, 4000 is maximum."}}},
      {"an empty index", header(headerFile(kSalesFields)),
       {{11, "Loading INX file  3999"}, {12, "Too many records, 4000 is maximum."}}},
      // The name given is the whole path here, too long for the line with it.
      {"a missing index", [](Harness& h) { h.writeFile("SALES.HDR", headerFile(kSalesFields)); },
       {{6, "Loading HDR file"}, {7, "SALES.INX is missing; see tablorix --repair."}}},
      {"no end marker",
       [](Harness& h) {
         // Five entries of 8 bytes are kept and the end marker after them is cut off.
         writeSales(h, sales(5));
         h.writeFile("SALES.INX", h.readFile("SALES.INX").substr(0, 5 * 8));
       },
       {{11, "Loading INX file  3999"}, {12, "Too many records, 4000 is maximum."}}},
  };
  for (const auto& c : cases) {
    Harness h;
    c.prepare(h);
    const std::optional<std::string> refusal = loadSales(h);
    ASSERT_TRUE(refusal) << c.what;
    EXPECT_EQ(*refusal, c.rows.back().second) << c.what;
    // The rows below are read from the screen as it was at the first beep, so there must be one; a
    // second beep would mean the refusal was reported twice.
    ASSERT_EQ(h.beeps(), 1) << c.what;
    for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmedRow(h.shownAtSound(0), row), text) << c.what << ", row " << row;
  }
}

TEST(LoadReport, ADatabaseInUseIsRefusedBelowTheLoadingLine) {
  Harness h;
  writeSales(h, sales(2));
  // The holder must outlive the refused load, since its open database is what makes the second one
  // fail.
  Harness holder;
  ASSERT_EQ(loadSales(holder, (h.dir.path / "SALES").string()), std::nullopt);
  const std::string index = h.readFile("SALES.INX");
  EXPECT_EQ(loadSales(h), "SALES is in use by another TABLORIX.");  // named as the title row names it
  // Placed where the counts would have followed the loading line.
  EXPECT_EQ(h.row(7), "SALES is in use by another TABLORIX.");
  EXPECT_EQ(h.beeps(), 1);
  // A refused load must not leave the index file open behind it.
  EXPECT_FALSE(isOpen(h.program.db.indexFile));
  EXPECT_EQ(h.readFile("SALES.INX"), index);

  // The whole program ends with the message and its status, the files untouched.
  Harness whole;
  writeSales(whole, sales(2));
  // The whole program runs on a directory of its own, so it needs a second holder there.
  Harness wholeHolder;
  ASSERT_EQ(loadSales(wholeHolder, (whole.dir.path / "SALES").string()), std::nullopt);
  const RunResult r = whole.run({"sales"}, {"x"});
  EXPECT_EQ(r.exitStatus, exit_status::Refused);
  EXPECT_EQ(r.fatalMessage, "SALES is in use by another TABLORIX.");
  EXPECT_EQ(whole.beeps(), 1);
  // Both directories were written from sales(2), so the index read from the first one serves as
  // the expected bytes here.
  EXPECT_EQ(whole.readFile("SALES.INX"), index);
}

TEST(IndexRewriteMessage, ShowsOnRow17WhileTheChangedIndexIsWritten) {
  Harness h;
  writeSales(h, sales(3));
  ASSERT_EQ(loadSales(h), std::nullopt);
  const int presents = h.backend.presents;
  // This must come before the change below: it shows that an unchanged index brings up no message
  // and presents no screen.
  rewriteIndex(h.program);  // nothing changed
  EXPECT_EQ(h.backend.presents, presents);
  EXPECT_EQ(h.row(17), "");

  markEntryDeleted(h.program.db.index, 2);
  rewriteIndex(h.program);
  EXPECT_EQ(h.row(17), "         Re-writing INX file. Stand-by.");
  EXPECT_FALSE(h.screen().cursor.visible);
  EXPECT_GT(h.backend.presents, presents);
  EXPECT_TRUE(h.everShown(17, "Re-writing INX file. Stand-by."));
  // Entries are 8 bytes long, so entry 2 begins at byte 8, and a "/" there marks it deleted. This
  // shows that the file was written, not just the message.
  EXPECT_EQ(h.readFile("SALES.INX")[8], '/');
}

}  // namespace
}  // namespace tablorix::testing
