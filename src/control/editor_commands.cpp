#include "control/editor_commands.h"

#include <cstdint>
#include <variant>

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/activities.h"
#include "control/end_menu.h"
#include "editor/key_dispatch.h"
#include "records/browse_screen.h"
#include "records/deleting.h"
#include "records/navigation.h"

namespace tablorix {

namespace {

// What a command leads to: the run's key loop goes on, or the run ends.
struct CommandEnd {
  bool runGoesOn = false;
  // Going on after the command drew last: what is typed then shows in the attribute it drew in.
  std::optional<std::uint8_t> drawnLast;
  RunEnd runEnd;
};

CommandEnd goOn(std::optional<std::uint8_t> drawnLast = {}) { return CommandEnd{true, drawnLast, {}}; }
CommandEnd endRun(const RunEnd& end) { return CommandEnd{false, {}, end}; }

// The common ending of the navigation commands: on the find form a beep and the form goes on;
// otherwise browsing resumes at the advance step.
CommandEnd finishNavigation(Console& c, const FieldEditor& run, std::optional<std::uint8_t> drawnLast = {}) {
  if (run.mode != EditorMode::Find) return endRun(leaving(BrowseStep::Advance));
  beep(c);
  return goOn(drawnLast);
}

CommandEnd helpCommand(Program& p, FieldEditor& run) {
  showHelp(p.console, keyHelpLines());
  RecordSession s = recordSession(p);
  drawBrowseFrame(s);
  returnFromHelp(p.browse, p.db.index);
  return finishNavigation(p.console, run, attribute::ValueArea);  // the field rows were drawn last
}

CommandEnd previousCommand(Program& p, FieldEditor& run) {
  previousRecord(p.browse, p.db.index);
  return finishNavigation(p.console, run);
}

CommandEnd firstCommand(Program& p, FieldEditor& run) {
  p.browse.position = 0;
  p.find.scanPosition = 0;  // a later find next scans from the first entry
  return finishNavigation(p.console, run);
}

// In every mode: it leaves the find form and ends adding too.
CommandEnd lastCommand(Program& p, FieldEditor&) {
  positionAtLast(p.browse, p.db.index);
  return endRun(leaving(BrowseStep::Advance));
}

CommandEnd deleteCommand(Program& p, FieldEditor& run) {
  const int position = p.browse.position;
  if (position < 1 || position > p.db.index.endPos - 1 || lookingOnly(p)) {  // no current record, or none to delete
    shortTone(p.console);
    return goOn();
  }
  deleteCurrentRecord(p.console, p.browse, p.db);
  drawKeyBar(p.console, lookingOnly(p));
  return finishNavigation(p.console, run, attribute::Normal);  // the key bar was drawn last
}

// A find form left with nothing typed from a run in another mode must not let that run go on
// with the form's texts as its own, or its caller would write them over the record or append
// them: the record is shown again, or adding starts a blank form. On the find form itself the
// new form goes on.
CommandEnd endOfFind(Program& p, FieldEditor& run, const FindOutcome& find) {
  if (find.leaveTo) return endRun(leaving(*find.leaveTo));
  switch (find.end) {
    case FindEnd::Found:
      return endRun(leaving(BrowseStep::Display));
    case FindEnd::NotFound:
      return endRun(leaving(BrowseStep::Advance));
    case FindEnd::Untouched:
      break;
  }
  switch (run.mode) {
    case EditorMode::Edit:
      --p.browse.position;  // the advance step comes back to the record, read afresh
      return endRun(leaving(BrowseStep::Advance));
    case EditorMode::Add:
      drawKeysMessage(p.console);
      return endRun(RunEnd{{}, RunEnding::StartAfresh});  // a blank form at the same position
    case EditorMode::Find:
      break;
  }
  run = find.form;
  return finishNavigation(p.console, run);
}

CommandEnd findCommand(Program& p, FieldEditor& run) { return endOfFind(p, run, runFind(p)); }
CommandEnd findNextCommand(Program& p, FieldEditor& run) { return endOfFind(p, run, runFindNext(p)); }

// After choice A, which repainted the browse screen, adding goes on as the run's mode wants.
CommandEnd menuCommand(Program& p, FieldEditor& run) {
  if (const LeaveTo step = runEndMenu(p)) return endRun(leaving(*step));
  switch (run.mode) {
    case EditorMode::Edit: {
      // The browse cycle acts on the key that ended adding; the changes to the record on
      // screen were given up when the menu opened, so nothing is written back.
      const RunEnd added = addRecords(p);
      return endRun(added.leaveTo ? added : RunEnd{{}, added.outcome, false});
    }
    case EditorMode::Find:
      // The find goes on as when its form's run returns, with what adding left.
      return endRun(addRecords(p));
    case EditorMode::Add:
      break;
  }
  RunEnd chosen;
  chosen.addingChosen = true;  // the adding in progress goes on with a new form
  return endRun(chosen);
}

CommandEnd carryOut(EditorCommand command, Program& p, FieldEditor& run) {
  switch (command) {
    case EditorCommand::Help: return helpCommand(p, run);
    case EditorCommand::Previous: return previousCommand(p, run);
    case EditorCommand::First: return firstCommand(p, run);
    case EditorCommand::Last: return lastCommand(p, run);
    case EditorCommand::Delete: return deleteCommand(p, run);
    case EditorCommand::Find: return findCommand(p, run);
    case EditorCommand::FindNext: return findNextCommand(p, run);
    case EditorCommand::Menu: return menuCommand(p, run);
  }
  return goOn();  // no other value: the switch names every command (-Werror=switch)
}

}  // namespace

RunEnd runGivingCommands(Program& p, FieldEditor& run, EditorMode mode) {
  RecordSession s = recordSession(p);
  const EditorView view = editorView(s);
  for (EditorOutcome outcome = runEditor(run, mode, view);; outcome = continueEditor(run, view)) {
    if (const RunEnding* ending = std::get_if<RunEnding>(&outcome)) return RunEnd{{}, *ending, run.changed};
    const CommandEnd end = carryOut(std::get<EditorCommand>(outcome), p, run);
    if (!end.runGoesOn) return end.runEnd;
    if (end.drawnLast) run.typingAttribute = *end.drawnLast;
  }
}

}  // namespace tablorix
