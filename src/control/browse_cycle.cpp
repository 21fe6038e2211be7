#include "control/browse_cycle.h"

#include <pwd.h>

#include "control/activities.h"
#include "control/database_load.h"
#include "control/database_selection.h"
#include "control/editor_commands.h"
#include "control/end_menu.h"
#include "control/error_report.h"
#include "console/terminal_signals.h"
#include "dbfiles/database_change.h"
#include "dbfiles/database_open.h"
#include "dbfiles/edit_settle.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_room.h"
#include "dbfiles/kept_copy.h"
#include "records/browse_screen.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

namespace {

// A user as a notice names one: the login name, else the number.
Text userName(uid_t user) {
  passwd entry {};
  passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return "user " + std::to_string(user);
}

// With its message on row 17. The index names records of the data file, so both names must
// still lead to the files open: the index is checked first, to keep only it when it is the one
// replaced.
void rewriteChangedIndex(Program& p) {
  if (!p.db.index.changed || lookingOnly(p)) return;
  setCursor(p.console, 17, 10, false);
  printLine(p.console, "Re-writing INX file. Stand-by.");
  presentScreen(p.console);
  checkBeforeWrite(p.db.indexFile, 1, p.db.index.entries);
  if (p.db.dataFile.writable) checkBeforeWrite(p.db.dataFile);
  rewriteIndex(p.db, &p.db.indexRoom);
  p.db.index.changed = false;  // the file holds it: a signal's end need not write it again
}

void closeAllFiles(Program& p) {
  releaseIndexRoom(p.db.indexRoom);  // while the lock still keeps another editor from making its own
  closeRecordFile(p.db.indexFile);
  closeRecordFile(p.db.dataFile);
}

// At the error report the index may not hold what reached the data file (a write that failed may
// have been made): the room stays, and the next open settles the session by it (edit_settle.h).
void closeAllFilesKeepingTheRoom(Program& p) {
  closeRecordFile(p.db.indexRoom);
  closeRecordFile(p.db.indexFile);
  closeRecordFile(p.db.dataFile);
}

void shutdown(Program& p) {
  closeAllFiles(p);
  restoreScreen(p.console);
}

// The step each step of the cycle goes on to; none when the program ends.
using NextStep = std::optional<BrowseStep>;

// Start-up: every program state empty, no file open, the screen prepared. The command tail and
// the console stay: they belong to the process, not to the run.
NextStep startUp(Program& p) {
  closeAllFiles(p);
  p.db = Database{};
  p.browse = BrowseState{};
  p.record = RecordImage{};
  p.find = FindState{};
  p.databaseName.clear();
  p.shownName.clear();
  p.nameSource = NameSource::FirstPrompt;
  p.exitStatus = exit_status::Normal;
  p.fatalMessage.clear();
  p.fileMessage.clear();
  prepareScreen(p.console);
  return BrowseStep::OpenDatabase;
}

// A refusal of the load ends the program through the shutdown, its message kept for standard
// error.
NextStep openDatabase(Program& p) {
  closeAllFiles(p);
  p.db = Database{};
  p.record = RecordImage{};
  p.browse.position = 0;
  const SelectedName selected = selectDatabaseName(p.console, p.nameSource, p.commandTail);
  if (selected.restart) return BrowseStep::StartUp;
  p.databaseName = selected.name;
  p.shownName = lastPathPart(selected.name);
  // What the open settled is told on standard error once the terminal is back.
  Settled settled;
  const auto tellSettled = [&] {
    for (const std::string& said : settled.said) p.settledMessages.push_back(p.shownName + ": " + said);
  };
  if (const std::optional<Text> refusal =
          loadReportedDatabase(p.console, p.db, p.databaseName, OpenOptions{*p.fileCalls, selected.layout, p.readOnly},
                               settled)) {
    tellSettled();
    p.fatalMessage = *refusal;
    p.exitStatus = exit_status::Refused;
    return BrowseStep::Shutdown;
  }
  tellSettled();
  pauseAfterLoad(p.console, p.nameSource);
  // Before anything can change: a change that the index could not be rewritten to hold would
  // cost it records.
  p.withoutRoom = !p.readOnly && !reserveIndexRoom(p.db.indexRoom, p.db.indexFile, p.db.index);
  p.roomNameTakenBy.reset();
  // The room's name taken by a file of another user's, which is not the program's to remove, is
  // no full disk: the notice names the file and its owner.
  if (const std::optional<uid_t> owner = p.withoutRoom ? roomNameTakenBy(p.db.indexFile, p.db.indexRoom) : std::nullopt)
    p.roomNameTakenBy = userName(*owner);
  if (p.withoutRoom) releaseIndexRoom(p.db.indexRoom);
  openDataFile(p.db, lookingOnly(p));
  p.readOnlyNoticeDue = lookingOnly(p);
  return BrowseStep::Repaint;
}

NextStep repaint(Program& p) {
  RecordSession s = recordSession(p);
  repaintBrowseScreen(s);
  return BrowseStep::Advance;
}

// The advance step; at the end marker the menu opens, and after its choice A adding runs and
// the advance goes on from where adding left the position. The record reached is read.
NextStep advance(Program& p) {
  for (AdvanceStop stop = advanceToLive(p.browse, p.db.index); stop == AdvanceStop::EndMarker;
       stop = advanceAfterAdding(p.browse, p.db.index)) {
    if (const LeaveTo step = runEndMenu(p)) return step;
    if (const LeaveTo step = addRecords(p).leaveTo) return step;
  }
  p.record.text = readDataRecord(p.db.dataFile, p.browse.recordNumber);
  return BrowseStep::Display;
}

// What the key that ended the run on the record on screen leads to.
BrowseStep writeBackIfChanged(Program& p, const RunEnd& end) {
  RecordSession s = recordSession(p);
  if (end.changed) writeBackRecord(s);
  return BrowseStep::Advance;
}

// The working texts are split again from the record as it was read: nothing is read or written.
BrowseStep undo(Program&, const RunEnd&) { return BrowseStep::Display; }

// The record's unsaved changes are dropped.
BrowseStep startAdding(Program& p, const RunEnd&) { return addRecords(p).leaveTo.value_or(BrowseStep::Advance); }

// What the end of the run on the record on screen leads to. Stop comes only from adding chosen
// at the menu the record's run opened, unchanged.
BrowseStep afterRecordRun(Program& p, const RunEnd& end) {
  switch (end.outcome) {
    case RunEnding::Accept:
    case RunEnding::Next:
    case RunEnding::Stop: return writeBackIfChanged(p, end);
    case RunEnding::Undo:
    case RunEnding::StartAfresh: return undo(p, end);
    case RunEnding::Add: return startAdding(p, end);
  }
  return BrowseStep::Advance;  // no other value: the switch names every ending (-Werror=switch)
}

// The display step: the record in the record image shown and edited; a deleted one is skipped.
NextStep display(Program& p) {
  if (isDeletedRecord(p.record)) return BrowseStep::Advance;
  RecordSession s = recordSession(p);
  drawCurrentRecord(s, takeReadOnlyNotice(p));
  FieldEditor run;
  const RunEnd end = runGivingCommands(p, run, EditorMode::Edit);
  if (end.leaveTo) return end.leaveTo;
  return afterRecordRun(p, end);
}

NextStep exitProgram(Program& p) {
  rewriteIndex(p);
  shutdown(p);
  return std::nullopt;
}

NextStep endNormally(Program& p) {
  shutdown(p);
  return std::nullopt;
}

NextStep runStep(BrowseStep step, Program& p) {
  switch (step) {
    case BrowseStep::StartUp: return startUp(p);
    case BrowseStep::OpenDatabase: return openDatabase(p);
    case BrowseStep::Repaint: return repaint(p);
    case BrowseStep::Advance: return advance(p);
    case BrowseStep::Display: return display(p);
    case BrowseStep::Exit: return exitProgram(p);
    case BrowseStep::Shutdown: return endNormally(p);
  }
  return endNormally(p);  // no other value: the switch names every step (-Werror=switch)
}

// The browse cycle from start-up; returns when the program ends normally.
void runBrowseCycle(Program& p) {
  NextStep step = BrowseStep::StartUp;
  while (step) step = runStep(*step, p);
}

bool inIndexFile(const Failure& f) { return f.location.role == FileRole::Index; }

void addKept(Failure& f, const std::string& file) {
  if (!file.empty()) f.keptIn += (f.keptIn.empty() ? "" : " and ") + file;
}

// What reached the data file stays reachable: the index is rewritten (without what never
// reached it), unless the failure is in the index file itself. After a failure of the data
// file, whose failed write may have reached it in part, the index takes in what the data file
// holds, as the next open would (edit_settle.h). When a file was replaced, nothing more is
// written under the database's names: the index is kept beside its file, and the failure names
// the copies.
// Whether the room is to stay for the next open: where the index may not hold what reached the
// data file.
bool keepWhatWasWritten(Program& p, Failure& f) {
  if (!p.db.indexFile.writable) return false;
  try {
    if (f.code == failure_code::FileReplaced) {
      if (f.location != site::IndexWrite) addKept(f, keepCopyBeside(p.db.indexFile, 1, p.db.index.entries));
      return false;
    }
    if (inIndexFile(f)) return true;
    if (f.location.role == FileRole::Data && p.db.indexRoom.fd.isOpen()) {
      closeRecordFile(p.db.indexRoom);  // the settle takes it by its name
      std::vector<std::string> said;
      settleCutShortEditing(p.db, p.db.index.layout, said);
      return false;
    }
    dropUnwrittenAppends(p.db.index, p.db.dataFile);
    rewriteIndex(p.db, &p.db.indexRoom);
    return false;
  } catch (const Failure&) {
    // The failure reported is the one that ended the program.
    return true;
  }
}

// A number part of the index that cannot be read is a failure of the index file.
Failure withItsFile(Failure f, const Program& p) {
  if (f.file.empty() && f.location == site::IndexNumberRange) f.file = p.db.indexFile.path;
  return f;
}

// The error report: the line at the cursor over whatever the screen shows.
void endWithErrorReport(Program& p, const Failure& failure) {
  Failure f = withItsFile(failure, p);
  const bool roomStays = keepWhatWasWritten(p, f);
  reportError(p.console, f);
  if (roomStays) closeAllFilesKeepingTheRoom(p);
  else closeAllFiles(p);
  leaveScreenAsItStands(p.console);
  p.exitStatus = exit_status::ErrorReport;
  p.fatalMessage = errorReportText(f);
  p.fileMessage = failureFileMessage(f);
}

// The terminal closed or a signal asked the program to end: leave the database as the menu's
// E does, so that nothing the user did is lost.
void endOnSignal(Program& p, int signal) {
  try {
    rewriteChangedIndex(p);
    shutdown(p);
    p.exitStatus = exit_status::SignalBase + signal;
  } catch (const Failure& f) {
    endWithErrorReport(p, f);
  }
}

}  // namespace

void rewriteIndex(Program& p) {
  rewriteChangedIndex(p);
  // A signal that came while the index was written is honoured now, not only at a key wait.
  if (const int signal = endSignal()) throw InputClosed{signal};
}

int runProgram(Program& p) {
  try {
    runBrowseCycle(p);
  } catch (const Failure& f) {
    endWithErrorReport(p, f);
  } catch (const InputClosed& closed) {
    endOnSignal(p, closed.signal);
  } catch (const LeaveRequested&) {
    try {
      exitProgram(p);  // as the menu's E
    } catch (const Failure& f) {
      endWithErrorReport(p, f);
    }
  }
  return p.exitStatus;
}

}  // namespace tablorix
