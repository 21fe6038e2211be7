#pragma once
// The database and the pane every terminal test starts from, once per terminal type.
#include <signal.h>

#include <gtest/gtest.h>

#include "e2e/tmux_pane.h"
#include "harness/fixtures.h"

namespace tablorix::e2e {

// PEOPLE: three fields (records of 48 characters, Decimal entries of 10), five records; record 3
// holds a character above 127 (0x94, o with diaeresis in code page 437).
inline const std::vector<testing::FieldSpec> kPeopleFields = {{"NAME", 20}, {"CITY", 15}, {"PHONE", 12}};

inline testing::DatabaseSpec peopleDatabase() {
  testing::DatabaseSpec db;
  db.name = "PEOPLE";
  db.fields = kPeopleFields;
  db.records = {{{"Alpha Beta Gamma", "Boston", "555-0101"}},
                {{"Jones", "Denver", "555-0102"}},
                {{"Brown", "Malm\x94", "555-0103"}},
                {{"Clark", "Camden", "555-0104"}},
                {{"Evans", "Eugene", "555-0105"}}};
  return db;
}

// Record 2 changed from Jones to Z, o with diaeresis, nes: a byte above 127 typed as UTF-8.
inline const std::string kChangedName = "Z\x94nes";
inline const std::string kChangedShown = "Z\u00F6nes";

// Byte offsets of record n (1-based) in PEOPLE.DTA and of entry n in PEOPLE.INX.
inline std::string dataRecordOf(const std::string& dta, int n) { return dta.substr(static_cast<size_t>(n - 1) * 48, 48); }
inline std::string indexEntryOf(const std::string& inx, int n) { return inx.substr(static_cast<size_t>(n - 1) * 10, 10); }

// The terminal types the suite runs under: tmux's own, the two most others set, and xterm and
// the Linux console with their 8 colours.
inline const std::vector<std::string> kTerminalTypes = {"tmux-256color", "screen-256color", "xterm-256color", "xterm",
                                                        "linux"};

inline std::string termName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

struct TerminalTest : ::testing::TestWithParam<std::string> {
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
  }
  // Starts the program on PEOPLE and waits for record 1 with the cursor on its first field.
  void openPeople() {
    pane->runProgram({"people"});
    ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
    ASSERT_TRUE(pane->waitForCursor(3, 14));
  }
  // On record 1: to record 2, type over its first two characters; the record is still the
  // editor's.
  void typeIntoRecordTwo() {
    pane->key("NPage");
    ASSERT_TRUE(pane->waitForRow(3, "Jones"));
    pane->type("Z\u00F6");
    ASSERT_TRUE(pane->waitForRow(3, kChangedShown));
    ASSERT_TRUE(pane->waitForCursor(3, 16));
  }
  // ... and leave it with PgDn: the data record is written, the index entry changed only in
  // memory until the index is written back; record 3 on screen.
  void changeRecordTwo() {
    ASSERT_NO_FATAL_FAILURE(typeIntoRecordTwo());
    pane->key("NPage");
    ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  }
  // A fresh pane with PEOPLE, record 2 changed.
  void startWithRecordTwoChanged() {
    pane.emplace(GetParam());
    testing::writeDatabase(pane->dir.path.string(), peopleDatabase());
    ASSERT_NO_FATAL_FAILURE(openPeople());
    ASSERT_NO_FATAL_FAILURE(changeRecordTwo());
  }
  // The status the program ends with after the signal.
  std::optional<int> endWithSignal(int signal) {
    if (pane->programPid() <= 0 || kill(pane->programPid(), signal) != 0) {
      ADD_FAILURE() << "no program to send signal " << signal << " to";
      return std::nullopt;
    }
    return pane->waitForExit();
  }
  void expectRecordTwoWritten() {
    EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), 2),
              testing::dataRecord(kPeopleFields, {kChangedName, "Denver", "555-0102"}));
  }
  void expectIndexHasRecordTwoChanged() {
    EXPECT_EQ(indexEntryOf(pane->readFile("PEOPLE.INX"), 2),
              testing::keyPart(kPeopleFields, {kChangedName, "Denver", "555-0102"}) + "0002");
  }
  void expectRecordTwoChanged() {
    expectRecordTwoWritten();
    expectIndexHasRecordTwoChanged();
  }
  // Esc opens the menu at once, E ends the program.
  void endThroughMenu(int expectedStatus = 0) {
    pane->key("Escape");
    ASSERT_TRUE(pane->waitForRow(13, "Enter choice:"));
    pane->type("e");
    const auto status = pane->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, expectedStatus);
  }
  // After the program: the normal screen back, the cursor shown, the terminal modes as the
  // shell had them before.
  void expectTerminalRestored() {
    ASSERT_TRUE(pane->waitFor([](const Shot& s) { return !s.alternateScreen; }, "the normal screen back"));
    EXPECT_TRUE(pane->last.cursor.shown) << pane->last.text();
    EXPECT_EQ(pane->readFile("stty-after.txt"), pane->readFile("stty-before.txt"))
        << "terminal modes not restored; now:\n" << pane->readFile("stty.txt");
  }
  std::optional<TmuxPane> pane;
};

}  // namespace tablorix::e2e
