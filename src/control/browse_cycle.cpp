#include "control/browse_cycle.h"

#include "control/database_selection.h"
#include "control/error_report.h"
#include "console/screen_layout.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

static void closeAllFiles(Program& p) {
  closeRecordFile(p.index.file);
  closeRecordFile(p.record.file);
}

// Start-up step 1: every program state empty, no file open. The command tail and the console
// stay: they belong to the process, not to the run.
static void resetProgramState(Program& p) {
  closeAllFiles(p);
  p.browse = BrowseState{};
  p.fields = FieldTable{};
  p.index = IndexTable{};
  p.record = RecordImage{};
  p.editor = FieldEditor{};
  p.find = FindState{};
  p.exitStatus = exit_status::Normal;
  p.fatalMessage.clear();
}

void openDatabase(Program& p) {
  closeAllFiles(p);
  p.fields = FieldTable{};
  p.index = IndexTable{};
  p.record = RecordImage{};
  p.browse.position = 0;
  selectDatabaseName(p);
  const Text& name = p.browse.databaseName;
  loadFieldTable(p, name);
  loadIndexTable(p, name);
  pauseAfterLoad(p);
  openDataFile(p, name);
}

void repaintBrowseScreen(Program& p) {
  normalPreset(p.console);
  clearScreen(p.console);
  drawBrowseFrame(p);
}

void shutdown(Program& p) {
  closeAllFiles(p);
  restoreScreen(p.console);
}

void exitProgram(Program& p) {
  rewriteIndexFile(p);
  shutdown(p);
}

// The browse cycle with its resume points; returns when the program ends normally.
static void runBrowseCycle(Program& p, BrowseStep step) {
  for (;;) {
    try {
      switch (step) {
        case BrowseStep::OpenDatabase:
          openDatabase(p);
          step = BrowseStep::Repaint;
          break;
        case BrowseStep::Repaint:
          repaintBrowseScreen(p);
          step = BrowseStep::Advance;
          break;
        case BrowseStep::Advance:
          advanceToLive(p);
          readRecord(p, p.browse.recordNumber);
          showCurrentRecord(p);
          break;
        case BrowseStep::Display:
          step = BrowseStep::Advance;
          showCurrentRecord(p);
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
    }
  }
}

static void startUp(Program& p) {
  resetProgramState(p);
  prepareScreen(p.console);
  runBrowseCycle(p, BrowseStep::OpenDatabase);
}

// The error report: the line at the cursor over whatever the screen shows; no index rewrite.
static void endWithErrorReport(Program& p, const Failure& f) {
  reportError(p, f);
  closeAllFiles(p);
  presentScreen(p.console);
  p.console.backend->finish();
  p.exitStatus = exit_status::ErrorReport;
  p.fatalMessage = errorReportText(f);
}

// The terminal closed or a signal asked the program to end: leave the database as the menu's
// E does, so that nothing the user did is lost.
static void endOnSignal(Program& p, int signal) {
  try {
    exitProgram(p);
    p.exitStatus = exit_status::SignalBase + signal;
  } catch (const Failure& f) {
    endWithErrorReport(p, f);
  }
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
