#include "control/end_menu.h"

#include <array>
#include <cstring>

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/browse_cycle.h"
#include "records/adding.h"
#include "records/navigation.h"

namespace tablorix {

struct MenuLine {
  int row;
  int column;
  const char* text;
};

// Rows 2 to 15 in attribute 2; the empty rows write nothing.
inline constexpr std::array<MenuLine, 7> kMenuText = {{
    {3, 10, "You have reached the end of the database,"},
    {5, 10, "Select one of the following functions:"},
    {7, 20, "E = End, return to system"},
    {8, 20, "F = Restart from first record"},
    {9, 20, "L = Restart from last record"},
    {10, 20, "C = Change to another database"},
    {11, 20, "A = Add a new record"},
}};
inline constexpr MenuLine kChoicePrompt = {13, 10, "Enter choice:"};
inline constexpr const char* kChoiceLetters = "EFLCA";

static void showMenu(Program& p) {
  clearRowsFrom2(p);
  for (const MenuLine& line : kMenuText) putText(p.console, line.row, line.column, 2, line.text);
  putText(p.console, kChoicePrompt.row, kChoicePrompt.column, 2, kChoicePrompt.text);
}

static char readChoice(Program& p) {
  for (;;) {
    setCursor(p.console, 13, 23, true, p.console.scheme.cursorStartLine, p.console.scheme.cursorStopLine);
    const unsigned char c = askKey(p, std::nullopt, false);
    if (c != 0 && std::strchr(kChoiceLetters, c)) return static_cast<char>(c);
    beep(p.console);
  }
}

EditorOutcome runEndMenu(Program& p, MenuOpener opener) {
  (void)opener;  // how browsing goes on after adding is up to the opener, which gets the outcome
  showMenu(p);
  switch (readChoice(p)) {
    case 'E':
      resumeBrowsing(BrowseStep::Exit);
    case 'F':
      positionAtFirst(p, false);
      resumeBrowsing(BrowseStep::Repaint);
    case 'L':
      positionAtLast(p);
      resumeBrowsing(BrowseStep::Repaint);
    case 'C':
      rewriteIndexFile(p);
      p.browse.nameSource = NameSource::ChangeRequested;
      resumeBrowsing(BrowseStep::OpenDatabase);
    default:
      repaintBrowseScreen(p);
      return addRecords(p);
  }
}

}  // namespace tablorix
