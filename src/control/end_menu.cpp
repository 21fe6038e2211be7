/*
 * Draws the end-of-database menu, waits for a permitted letter and turns it into the browse step
 * for the caller. F and L move the browse position before asking for a repaint, while C rewrites
 * the index before another database is opened. Looking only both hides the A line and refuses its
 * key.
 */
#include "control/end_menu.h"

#include <array>
#include <cstring>

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/browse_cycle.h"
#include "records/browse_screen.h"
#include "records/navigation.h"

namespace tablorix {

namespace {

struct MenuLine {
  int row;
  int column;
  const char* text;
};

// Rows 2 to 15 in attribute 2; the empty rows write nothing.
constexpr std::array<MenuLine, 8> kMenuText = {{
    {3, 10, "You have reached the end of the database,"},
    {5, 10, "Select one of the following functions:"},
    {7, 20, "E = End, return to system"},
    {8, 20, "F = Restart from first record"},
    {9, 20, "L = Restart from last record"},
    {10, 20, "C = Change to another database"},
    {11, 20, "A = Add a new record"},
    {13, 10, "Enter choice:"},
}};
constexpr const char* kChoiceLetters = "EFLCA";
// Must match the row of the A line in kMenuText, since showMenu leaves that line out by its row.
constexpr int kAddChoiceRow = 11;

// A notice due stands on row 2, which the menu leaves empty.
void showMenu(Console& c, bool readOnly, std::string_view notice) {
  clearRowsFrom2(c);
  for (const MenuLine& line : kMenuText)
    if (!(readOnly && line.row == kAddChoiceRow)) putText(c, line.row, line.column, attribute::Menu, line.text);
  putText(c, kMessageRow, 1, attribute::Message, Text(notice));
}

// Adding is no choice for a database opened for looking only.
char readChoice(Console& c, bool readOnly) {
  for (;;) {
    setCursor(c, 13, 23, true, c.scheme.cursorStartLine, c.scheme.cursorStopLine);
    const unsigned char choice = askKey(c, std::nullopt, false);
    // The test for 0 is needed because strchr also finds the terminating null, so 0 would pass as
    // a choice.
    if (choice != 0 && std::strchr(kChoiceLetters, choice) && !(readOnly && choice == 'A')) return static_cast<char>(choice);
    beep(c);
  }
}

}  // namespace

LeaveTo runEndMenu(Program& p) {
  showMenu(p.console, lookingOnly(p), takeReadOnlyNotice(p));
  switch (readChoice(p.console, lookingOnly(p))) {
    case 'E':
      return BrowseStep::Exit;
    case 'F':
      p.browse.position = 0;  // the find scan position stays
      return BrowseStep::Repaint;
    case 'L':
      positionAtLast(p.browse, p.db.index);
      return BrowseStep::Repaint;
    case 'C':
      rewriteIndex(p);
      // With this source selectDatabaseName ignores the command tail and prompts, instead of
      // taking the tail's name again.
      p.nameSource = NameSource::ChangeRequested;
      return BrowseStep::OpenDatabase;
    default: {
      RecordSession s = recordSession(p);
      repaintBrowseScreen(s);
      return std::nullopt;
    }
  }
}

}  // namespace tablorix
