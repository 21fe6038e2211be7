#include "control/database_selection.h"

#include "console/screen_layout.h"
#include "console/prompts.h"
#include "dbfiles/file_names.h"

namespace tablorix {

namespace {

constexpr const char* kNamePrompt = "Enter database name (without extension)? ";
// The typed name stays on row 4 with the cursor after it.
constexpr size_t kLongestTypedName = 80 - 42 - 1;

void drawStartScreen(Console& c) {
  normalPreset(c);
  clearScreen(c);
  drawHelpRows(c, helpHeading().first(3));
}

// One line typed at the cursor: echoed, Backspace takes back the last character, Enter ends it;
// any other key is refused with the short tone.
Text readTypedName(Console& c) {
  Text name;
  setCursor(c, {}, {}, true, c.scheme.cursorStartLine, c.scheme.cursorStopLine);
  for (;;) {
    const Key k = readKey(c);
    if (k.extended()) {
      shortTone(c);
      continue;
    }
    if (k.character == ascii::Enter) break;
    if (k.character == ascii::Backspace) {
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
  return trimBlanks(name);
}

constexpr std::string_view kBinaryLayoutSuffix = "/3";

struct TailName {
  Text name;
  bool binaryLayout = false;
};

// The name from the command tail: everything after its first character, trailing blanks
// dropped; a "/3" right after the name, or after a blank, taken off (selecting the binary
// index layout), so that `tablorix sales/3` and `tablorix sales /3` name SALES; a file
// extension taken off. A name with "." is taken as no name: restarting would read the same
// tail again without end.
TailName nameFromCommandTail(const Text& commandTail) {
  TailName t;
  t.name = Text(trimTrailingBlanks(commandTail.size() > 1 ? std::string_view(commandTail).substr(1) : std::string_view{}));
  if (t.name.ends_with(kBinaryLayoutSuffix)) {
    t.binaryLayout = true;
    t.name = Text(trimTrailingBlanks(std::string_view(t.name).substr(0, t.name.size() - kBinaryLayoutSuffix.size())));
  }
  t.name = withoutFileExtension(t.name);
  if (nameHasDot(t.name)) t.name.clear();
  return t;
}

}  // namespace

SelectedName selectDatabaseName(Console& c, NameSource& source, const Text& commandTail) {
  SelectedName selected;
  Text name;
  if (source != NameSource::ChangeRequested) {
    const TailName tail = nameFromCommandTail(commandTail);
    name = tail.name;
    if (tail.binaryLayout) selected.layout = IndexLayout::Binary;
  }
  drawStartScreen(c);
  setPrintColours(c, 2, 0);
  if (name.empty()) {
    setCursor(c, 4, 1);
    printText(c, kNamePrompt);
    name = withoutFileExtension(readTypedName(c));
    printLine(c);
    if (nameHasDot(name)) {
      selected.restart = true;
      return selected;
    }
  } else {
    source = NameSource::CommandLine;
  }
  // Letters only: "_", "\\" and "{" stay as they are in the names of files and directories.
  selected.name = upperCasedLetters(name);
  return selected;
}

void pauseAfterLoad(Console& c, NameSource source) {
  if (source == NameSource::FirstPrompt) pauseForKey(c);
}

}  // namespace tablorix
