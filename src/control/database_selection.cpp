#include "control/database_selection.h"

#include "console/help_screen.h"
#include "console/prompts.h"
#include "control/program.h"

namespace tablorix {

inline constexpr const char* kNamePrompt = "Enter database name (without extension)? ";
// The typed name stays on row 4 with the cursor after it.
inline constexpr size_t kLongestTypedName = 80 - 42 - 1;

static void drawStartScreen(Program& p) {
  normalPreset(p.console);
  clearScreen(p.console);
  for (int row = 1; row <= 3; ++row) {
    const HelpLine& line = kHelpScreen[static_cast<size_t>(row - 1)];
    putText(p.console, row, 1, line.attribute, leftJustify(line.text, 79));
  }
}

static Text trimmedBlanks(const Text& t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == Text::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

// One line typed at the cursor: echoed, Backspace takes back the last character, Enter ends it.
static Text readTypedName(Program& p) {
  Console& c = p.console;
  Text name;
  setCursor(c, {}, {}, true, c.scheme.cursorStartLine, c.scheme.cursorStopLine);
  for (;;) {
    const Key k = readKey(c);
    if (k.extended()) continue;
    if (k.character == 13) break;
    if (k.character == 8) {
      if (name.empty()) continue;
      name.pop_back();
      setCursor(c, {}, c.screen.cursor.column - 1);
      printText(c, " ");
      setCursor(c, {}, c.screen.cursor.column - 1);
    } else if (k.character >= 32 && name.size() < kLongestTypedName) {
      name += static_cast<char>(k.character);
      printText(c, Text(1, static_cast<char>(k.character)));
    } else {
      shortTone(c);
    }
  }
  setCursor(c, {}, {}, false);
  return trimmedBlanks(name);
}

// The name from the command tail: everything after its first character, "/3" and what follows
// it taken off (selecting the binary index layout), trailing blanks dropped so that
// `tablorix sales /3` names SALES. A name with "." is taken as no name: restarting would read
// the same tail again without end.
static Text nameFromCommandTail(Program& p) {
  Text name = p.commandTail.size() > 1 ? p.commandTail.substr(1) : Text{};
  if (const size_t option = name.find("/3"); option != Text::npos) {
    p.index.layout = IndexLayout::Binary;
    name.erase(option);
  }
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.find('.') != Text::npos) return {};
  return name;
}

void selectDatabaseName(Program& p) {
  Text name;
  if (p.browse.nameSource != NameSource::ChangeRequested) name = nameFromCommandTail(p);
  drawStartScreen(p);
  setPrintColours(p.console, 2, 0);
  if (name.empty()) {
    setCursor(p.console, 4, 1);
    printText(p.console, kNamePrompt);
    name = readTypedName(p);
    printLine(p.console);
    if (name.find('.') != Text::npos) throw Restart{};
  } else {
    p.browse.nameSource = NameSource::CommandLine;
  }
  p.browse.databaseName = upperCased(name);
}

void pauseAfterLoad(Program& p) {
  if (p.browse.nameSource == NameSource::FirstPrompt) pauseForKey(p);
}

}  // namespace tablorix
