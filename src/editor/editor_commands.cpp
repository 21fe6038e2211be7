#include "editor/editor_commands.h"

#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/end_menu.h"
#include "control/program.h"
#include "records/deleting.h"
#include "records/find.h"
#include "records/navigation.h"

namespace tablorix {

void helpCommand(Program& p) {
  showHelp(p);
  drawBrowseFrame(p);
  returnFromHelp(p);
}

void firstCommand(Program& p) {
  positionAtFirst(p, true);
  finishNavigation(p);
}

void lastCommand(Program& p) {
  positionAtLast(p);
  resumeBrowsing(BrowseStep::Advance);
}

void deleteCommand(Program& p) {
  const int position = p.browse.position;
  if (position < 1 || position > p.index.endPos - 1) {  // no current record
    shortTone(p.console);
    return;
  }
  deleteCurrentRecord(p);
  drawKeyBar(p);
  finishNavigation(p);
}

// A find form left with nothing typed leaves the mode Find. A run that took the key in another
// mode must not go on with the form's texts as its own, or its caller would write them over the
// record or append them.
static std::optional<EditorOutcome> endFindCommand(Program& p, EditorMode taken) {
  if (p.editor.mode == EditorMode::Find && taken == EditorMode::Edit) {
    --p.browse.position;  // the advance step comes back to the record, read afresh
    resumeBrowsing(BrowseStep::Advance);
  }
  if (p.editor.mode == EditorMode::Find && taken == EditorMode::Add) {
    p.editor.mode = EditorMode::Add;
    drawKeysMessage(p);
    return 22;  // adding starts a blank form at the same position
  }
  finishNavigation(p);
  return std::nullopt;
}

std::optional<EditorOutcome> findCommand(Program& p) {
  const EditorMode taken = p.editor.mode;
  runFind(p);
  return endFindCommand(p, taken);
}

std::optional<EditorOutcome> findNextCommand(Program& p) {
  const EditorMode taken = p.editor.mode;
  runFindNext(p);
  return endFindCommand(p, taken);
}

EditorOutcome menuCommand(Program& p) {
  const EditorMode mode = p.editor.mode;
  const EditorOutcome outcome = runEndMenu(p, MenuOpener{MenuOpenerKind::EditorRun, mode});
  p.editor.mode = mode;
  p.editor.returnedFromMenu = true;  // the caller writes nothing back
  return outcome;
}

}  // namespace tablorix
