#include "control/database_selection.h"

#include "console/help_screen.h"
#include "console/prompts.h"

namespace tablorix {

namespace {

constexpr const char* kNamePrompt = "Enter database name (without extension)? ";
// The typed name stays on row 4 with the cursor after it.
constexpr size_t kLongestTypedName = 80 - 42 - 1;

void drawStartScreen(Console& c) {
  normalPreset(c);
  clearScreen(c);
  for (int row = 1; row <= 3; ++row) {
    const HelpLine& line = kHelpScreen[static_cast<size_t>(row - 1)];
    putText(c, row, 1, line.attribute, leftJustify(line.text, 79));
  }
}

Text trimmedBlanks(const Text& t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == Text::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

// One line typed at the cursor: echoed, Backspace takes back the last character, Enter ends it.
Text readTypedName(Console& c) {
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
struct TailName {
  Text name;
  bool binaryLayout = false;
};

TailName nameFromCommandTail(const Text& commandTail) {
  TailName t;
  t.name = commandTail.size() > 1 ? commandTail.substr(1) : Text{};
  if (const size_t option = t.name.find("/3"); option != Text::npos) {
    t.binaryLayout = true;
    t.name.erase(option);
  }
  t.name.erase(t.name.find_last_not_of(' ') + 1);
  if (t.name.find('.') != Text::npos) t.name.clear();
  return t;
}

}  // namespace

void selectDatabaseName(Program& p) {
  Text name;
  if (p.nameSource != NameSource::ChangeRequested) {
    const TailName tail = nameFromCommandTail(p.commandTail);
    name = tail.name;
    if (tail.binaryLayout) p.db.index.layout = IndexLayout::Binary;
  }
  drawStartScreen(p.console);
  setPrintColours(p.console, 2, 0);
  if (name.empty()) {
    setCursor(p.console, 4, 1);
    printText(p.console, kNamePrompt);
    name = readTypedName(p.console);
    printLine(p.console);
    if (name.find('.') != Text::npos) throw Restart{};
  } else {
    p.nameSource = NameSource::CommandLine;
  }
  p.databaseName = upperCased(name);
}

void pauseAfterLoad(Program& p) {
  if (p.nameSource == NameSource::FirstPrompt) pauseForKey(p.console);
}

}  // namespace tablorix
