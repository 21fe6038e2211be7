/*
 * Adding and finding share one loop: draw a blank form, run the editor on it, and repeat while the
 * run ends in a fresh start. A find stores its criteria in p.find, where runFindNext takes them up
 * again. A step to leave to goes back to the caller before anything is appended or searched.
 */
#include "control/activities.h"

#include "records/adding.h"

namespace tablorix {

namespace {

// Alt-U starts a form again, blank.
bool startsFormAgain(const RunEnd& end) {
  return !end.leaveTo && !end.addingChosen && end.outcome == RunEnding::StartAfresh;
}

}  // namespace

RunEnd addRecords(Program& p) {
  RecordSession s = recordSession(p);
  for (;;) {
    // Checked before each form, so also after an append or choice A.
    if (const AddingRoom room = roomForOneMore(p.db); room != AddingRoom::Room) {
      refuseAdding(p.console, room);
      stopAdding(s);
      return RunEnd{};
    }
    startAddForm(s);
    FieldEditor form;
    RunEnd end;
    do {
      drawBlankForm(s);
      end = runGivingCommands(p, form, EditorMode::Add);
    } while (startsFormAgain(end));
    if (end.leaveTo) return end;
    // Choice A at the menu this form opened: adding goes on here rather than inside the form.
    if (end.addingChosen) continue;
    // Stop ends adding without an append, even when the form was changed.
    if (end.outcome == RunEnding::Stop || !end.changed) {
      stopAdding(s);
      return end;
    }
    appendForm(s);
  }
}

FindOutcome runFind(Program& p) {
  RecordSession s = recordSession(p);
  startFindForm(s);
  FindOutcome found;
  RunEnd end;
  do {
    drawBlankCriteria(s);
    end = runGivingCommands(p, found.form, EditorMode::Find);
  } while (startsFormAgain(end));
  if (end.leaveTo) {
    found.leaveTo = end.leaveTo;
    return found;
  }
  if (!end.changed) {
    found.end = FindEnd::Untouched;
    return found;
  }
  acceptCriteria(p.find, p.db.fields, p.browse.workingTexts);
  // If the accepted form yields no criteria, this opens the find form again.
  return runFindNext(p);
}

FindOutcome runFindNext(Program& p) {
  if (!hasCriteria(p.find)) return runFind(p);
  RecordSession s = recordSession(p);
  FindOutcome found;
  found.end = searchOn(s, p.find);
  return found;
}

}  // namespace tablorix
