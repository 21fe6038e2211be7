// The commands given from the editor, through the whole program.
#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

struct LeavingCase {
  const char* what;
  std::vector<std::string> keys;  // the last key waits on the record shown next
  int shown;
  std::string lastName;           // field 1 of that record as shown
};

// Commands that resume browsing give up what was typed: nothing reaches the data file.
TEST(EditorProgram, CommandsThatResumeBrowsingDropWhatWasTyped) {
  const LeavingCase cases[] = {
      {"previous at position 1 shows the next record", {"QQ", "PgUp"}, 2, "Baker"},
      {"help shows the record again", {"PgDn", "QQ", "Alt-H", " "}, 2, "Baker"},
      {"help while adding gives the new record up", {"F2", "Zed", "Alt-H", " "}, 5, "Evans"},
      {"previous while adding", {"F2", "Zed", "PgUp"}, 5, "Evans"},
      {"first while adding", {"F2", "Zed", "Ctrl-PgUp"}, 1, "Adams"},
      {"last while adding", {"F2", "Zed", "Ctrl-PgDn"}, 5, "Evans"},
      {"last from the find form", {"PgDn", "QQ", "F8", "ab", "Ctrl-PgDn"}, 5, "Evans"},
      {"find form left untouched", {"PgDn", "QQ", "F8", "Enter"}, 2, "Baker"},
      {"find next without criteria, form left untouched", {"PgDn", "QQ", "Alt-N", "Enter"}, 2, "Baker"},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, fiveSales());
    const std::string data = h.readFile("SALES.DTA");
    const std::string index = h.readFile("SALES.INX");
    std::vector<std::string> keys = c.keys;
    keys.insert(keys.end(), {"Esc", "E"});
    const RunResult r = h.run({"sales"}, keys);
    ASSERT_FALSE(r.scriptEnded) << c.what;
    const size_t waitsOnTheRecord = h.backend.shownAtKeyWait.size() - 2;
    const TextScreen& s = h.shownAtWait(waitsOnTheRecord);
    EXPECT_EQ(recordShown(s), c.shown) << c.what;
    EXPECT_EQ(rowText(s, 3, 14, 13 + static_cast<int>(c.lastName.size())), c.lastName) << c.what;
    EXPECT_EQ(rowText(s, 25, 1, 5), "1Help") << c.what;  // the browse screen, key bar and all
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << c.what;
    EXPECT_EQ(h.readFile("SALES.INX"), index) << c.what;
  }
}

// After the find form was left untouched, the record on screen is edited from its own texts.
TEST(EditorProgram, EditingGoesOnWithTheRecordAfterAnUntouchedFindForm) {
  Harness h;
  writeSales(h, fiveSales());
  h.run({"sales"}, {"PgDn", "QQ", "F8", "Enter", "Down", "W", "Enter", "Esc", "E"});
  EXPECT_EQ(h.readFile("SALES.DTA").substr(36, 36), dataRecord(kSalesFields, {"Baker", "Woise"}));
}

// An untouched find form opened from the add form returns to a blank add form; what is typed
// there then becomes the new record, and nothing typed into the find form does.
TEST(EditorProgram, AddingGoesOnWithABlankFormAfterAnUntouchedFindForm) {
  Harness h;
  writeSales(h, fiveSales());
  h.run({"sales"}, {"F2", "Zed", "Alt-F", "Enter", "Fox", "PgDn", "Esc", "Esc", "E"});
  const std::string data = h.readFile("SALES.DTA");
  ASSERT_EQ(data.size(), 6u * 36);
  EXPECT_EQ(data.substr(5 * 36), dataRecord(kSalesFields, {"Fox", ""}));
}

}  // namespace
}  // namespace tablorix::testing
