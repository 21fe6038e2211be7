#include "control/browse_cycle.h"

#include "control/database_load.h"
#include "control/database_selection.h"
#include "control/editor_commands.h"
#include "control/end_menu.h"
#include "control/error_report.h"
#include "control/load_report.h"
#include "console/terminal_signals.h"
#include "dbfiles/database_open.h"
#include "dbfiles/index_file.h"
#include "dbfiles/kept_copy.h"
#include "records/adding.h"
#include "records/browse_screen.h"
#include "records/navigation.h"
#include "records/record_display.h"

namespace tablorix {

namespace {

// With its message on row 17. The index names records of the data file, so both names must
// still lead to the files open: the index is checked first, to keep only it when it is the one
// replaced.
void rewriteChangedIndex(Program& p) {
  if (!p.db.index.changed || p.readOnly) return;
  setCursor(p.console, 17, 10, false);
  printLine(p.console, "Re-writing INX file. Stand-by.");
  presentScreen(p.console);
  checkBeforeWrite(p.db.indexFile, 1, p.db.index.entries);
  if (p.db.dataFile.writable) checkBeforeWrite(p.db.dataFile);
  rewriteIndexFile(p.db.indexFile, p.db.index);
  p.db.index.changed = false;  // the file holds it: a signal's end need not write it again
}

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

bool inIndexFile(const Failure& f) { return f.location.role == FileRole::Index; }

void addKept(Failure& f, const std::string& file) {
  if (!file.empty()) f.keptIn += (f.keptIn.empty() ? "" : " and ") + file;
}

// What reached the data file stays reachable: the index is rewritten (without what never
// reached it), unless the failure is in the index file itself. When a file was replaced,
// nothing more is written under the database's names: the index is kept beside its file, and
// the failure names the copies.
void keepWhatWasWritten(Program& p, Failure& f) {
  if (!p.db.indexFile.writable) return;
  try {
    if (f.code == failure_code::FileReplaced) {
      if (f.location != site::IndexWrite) addKept(f, keepCopyBeside(p.db.indexFile, 1, p.db.index.entries));
    } else if (!inIndexFile(f)) {
      dropUnwrittenAppends(p.db.index, p.db.dataFile);
      rewriteIndexFile(p.db.indexFile, p.db.index);
    }
  } catch (const Failure&) {
    // The failure reported is the one that ended the program.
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
  keepWhatWasWritten(p, f);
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
