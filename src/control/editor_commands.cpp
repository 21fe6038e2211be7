#include "control/editor_commands.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/end_menu.h"
#include "records/adding.h"
#include "records/browse_screen.h"
#include "records/deleting.h"
#include "records/navigation.h"

namespace tablorix {

namespace {

// The common ending of the navigation commands: on the find form a beep and the form goes on;
// otherwise browsing resumes at the advance step.
std::optional<EditorOutcome> finishNavigation(Console& c, const FieldEditor& state) {
  if (state.mode != EditorMode::Find) resumeBrowsing(BrowseStep::Advance);
  beep(c);
  return std::nullopt;
}

std::optional<EditorOutcome> helpCommand(Program& p, FieldEditor& state) {
  showHelp(p.console);
  drawBrowseFrame(p.console, p.db.fields, p.shownName);
  state.typingAttribute = attribute::ValueArea;  // the field rows were drawn last
  returnFromHelp(p.browse, p.db.index);
  return finishNavigation(p.console, state);
}

std::optional<EditorOutcome> deleteCommand(Program& p, FieldEditor& state) {
  const int position = p.browse.position;
  if (position < 1 || position > p.db.index.endPos - 1 || p.readOnly) {  // no current record, or none to delete
    shortTone(p.console);
    return std::nullopt;
  }
  deleteCurrentRecord(p.console, p.browse, p.db);
  drawKeyBar(p.console);
  state.typingAttribute = attribute::Normal;  // the key bar was drawn last
  return finishNavigation(p.console, state);
}

// A find form left with nothing typed from a run in another mode must not let that run go on
// with the form's texts as its own, or its caller would write them over the record or append
// them: the record is shown again, or adding starts a blank form. On the find form itself the
// new form goes on.
std::optional<EditorOutcome> endFindCommand(Program& p, const FindResult& result, FieldEditor& state) {
  switch (result.end) {
    case FindEnd::Found:
      resumeBrowsing(BrowseStep::Display);
    case FindEnd::NotFound:
      resumeBrowsing(BrowseStep::Advance);
    case FindEnd::Untouched:
      break;
  }
  switch (state.mode) {
    case EditorMode::Edit:
      --p.browse.position;  // the advance step comes back to the record, read afresh
      resumeBrowsing(BrowseStep::Advance);
    case EditorMode::Add:
      drawKeysMessage(p.console);
      return EditorOutcome::AltU;  // adding starts a blank form at the same position
    case EditorMode::Find:
      break;
  }
  state = result.form;
  return finishNavigation(p.console, state);
}

// Comes back only after the menu's choice A, which repainted the browse screen.
std::optional<EditorOutcome> menuCommand(Program& p, EditorCommands& commands, FieldEditor& state) {
  RecordSession s = recordSession(p);
  runEndMenu(p);
  switch (state.mode) {
    case EditorMode::Edit: {
      // The changes to the record on screen were given up when the menu opened.
      const AddingEnd end = addRecords(s, commands);
      if (end.outcome == EditorOutcome::AltA) addRecords(s, commands);
      resumeBrowsing(BrowseStep::Advance);
    }
    case EditorMode::Find: {
      // The find goes on as when its form's run returns, with what adding left.
      const AddingEnd end = addRecords(s, commands);
      state.changed = end.changed;
      return end.outcome;
    }
    case EditorMode::Add:
      break;
  }
  return EditorOutcome::AddingChosen;
}

}  // namespace

std::optional<EditorOutcome> ProgramCommands::run(EditorCommand command, FieldEditor& state) {
  RecordSession s = recordSession(p);
  switch (command) {
    case EditorCommand::Help:
      return helpCommand(p, state);
    case EditorCommand::Previous:
      previousRecord(p.browse, p.db.index);
      return finishNavigation(p.console, state);
    case EditorCommand::First:
      p.browse.position = 0;
      p.find.scanPosition = 0;  // a later find next scans from the first entry
      return finishNavigation(p.console, state);
    case EditorCommand::Last:
      positionAtLast(p.browse, p.db.index);
      resumeBrowsing(BrowseStep::Advance);
    case EditorCommand::Delete:
      return deleteCommand(p, state);
    case EditorCommand::Find:
      return endFindCommand(p, runFind(s, p.find, *this), state);
    case EditorCommand::FindNext:
      return endFindCommand(p, runFindNext(s, p.find, *this), state);
    case EditorCommand::Menu:
      return menuCommand(p, *this, state);
  }
  return std::nullopt;
}

}  // namespace tablorix
