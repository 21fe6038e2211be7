#include "control/browse_cycle.h"

#include "control/database_load.h"
#include "control/database_selection.h"
#include "control/editor_commands.h"
#include "control/end_menu.h"
#include "control/error_report.h"
#include "control/load_report.h"
#include "dbfiles/database_open.h"
#include "dbfiles/index_file.h"
#include "records/adding.h"
#include "records/browse_screen.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

namespace {

void closeAllFiles(Program& p) {
  closeRecordFile(p.db.indexFile);
  closeRecordFile(p.db.dataFile);
}

// Start-up step 1: every program state empty, no file open. The command tail and the console
// stay: they belong to the process, not to the run.
void resetProgramState(Program& p) {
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
}

void openDatabase(Program& p) {
  closeAllFiles(p);
  p.db = Database{};
  p.record = RecordImage{};
  p.browse.position = 0;
  selectDatabaseName(p);
  loadReportedDatabase(p.console, p.db, p.databaseName, OpenOptions{p.db.index.layout, p.readOnly});
  pauseAfterLoad(p);
  openDataFile(p.db, p.databaseName, p.readOnly);
  p.readOnlyNoticeDue = p.readOnly;
}

void shutdown(Program& p) {
  closeAllFiles(p);
  restoreScreen(p.console);
}

void exitProgram(Program& p) {
  rewriteIndex(p);
  shutdown(p);
}

// The advance step; at the end marker the menu opens, and after its choice A adding runs and
// the advance goes on from where adding left the position.
void advance(Program& p) {
  ProgramCommands commands(p);
  RecordSession s = recordSession(p);
  for (AdvanceStop stop = advanceToLive(p.browse, p.db.index); stop == AdvanceStop::EndMarker;
       stop = advanceAfterAdding(p.browse, p.db.index)) {
    runEndMenu(p);
    addRecords(s, commands);
  }
  p.record.text = readDataRecord(p.db.dataFile, p.browse.recordNumber);
}

constexpr const char* kReadOnlyNotice = "Opened for looking only: no record can be changed, added or deleted.";

void display(Program& p) {
  ProgramCommands commands(p);
  RecordSession s = recordSession(p);
  const char* notice = p.readOnlyNoticeDue ? kReadOnlyNotice : "";
  p.readOnlyNoticeDue = false;
  showCurrentRecord(s, commands, notice);
}

// The browse cycle with its resume points; returns when the program ends normally.
void runBrowseCycle(Program& p, BrowseStep step) {
  for (;;) {
    try {
      switch (step) {
        case BrowseStep::OpenDatabase:
          openDatabase(p);
          step = BrowseStep::Repaint;
          break;
        case BrowseStep::Repaint:
          repaintBrowseScreen(p.console, p.db.fields, p.shownName);
          step = BrowseStep::Advance;
          break;
        case BrowseStep::Advance:
          advance(p);
          display(p);
          break;
        case BrowseStep::Display:
          step = BrowseStep::Advance;
          display(p);
          break;
        case BrowseStep::Exit:
          exitProgram(p);
          return;
        case BrowseStep::Shutdown:
          shutdown(p);
          return;
      }
    } catch (const Resume& r) {
      step = r.step;
    } catch (const Refusal& r) {
      p.fatalMessage = r.message;
      p.exitStatus = exit_status::Refused;
      step = BrowseStep::Shutdown;
    }
  }
}

void startUp(Program& p) {
  resetProgramState(p);
  prepareScreen(p.console);
  runBrowseCycle(p, BrowseStep::OpenDatabase);
}

// A number part of the index that cannot be read is a failure of the index file.
Failure withItsFile(Failure f, const Program& p) {
  if (f.file.empty() && f.location == site::IndexNumberRange) f.file = p.db.indexFile.path;
  return f;
}

// The error report: the line at the cursor over whatever the screen shows; no index rewrite.
void endWithErrorReport(Program& p, const Failure& failure) {
  const Failure f = withItsFile(failure, p);
  reportError(p.console, f);
  closeAllFiles(p);
  presentScreen(p.console);
  p.console.backend->finish();
  p.exitStatus = exit_status::ErrorReport;
  p.fatalMessage = errorReportText(f);
  p.fileMessage = failureFileMessage(f);
}

// The terminal closed or a signal asked the program to end: leave the database as the menu's
// E does, so that nothing the user did is lost.
void endOnSignal(Program& p, int signal) {
  try {
    exitProgram(p);
    p.exitStatus = exit_status::SignalBase + signal;
  } catch (const Failure& f) {
    endWithErrorReport(p, f);
  }
}

}  // namespace

void rewriteIndex(Program& p) {
  if (!p.db.index.changed || p.readOnly) return;
  setCursor(p.console, 17, 10, false);
  printLine(p.console, "Re-writing INX file. Stand-by.");
  presentScreen(p.console);
  rewriteIndexFile(p.db.indexFile, p.db.index);
}

int runProgram(Program& p) {
  for (;;) {
    try {
      startUp(p);
      return p.exitStatus;
    } catch (const Restart&) {
      continue;
    } catch (const Failure& f) {
      endWithErrorReport(p, f);
      return p.exitStatus;
    } catch (const InputClosed& closed) {
      endOnSignal(p, closed.signal);
      return p.exitStatus;
    } catch (const LeaveRequested&) {
      try {
        exitProgram(p);  // as the menu's E
      } catch (const Failure& f) {
        endWithErrorReport(p, f);
      }
      return p.exitStatus;
    }
  }
}

}  // namespace tablorix
