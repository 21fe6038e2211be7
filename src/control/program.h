#pragma once
// The one program-wide state, and the values that pass control between the browse cycle and
// the commands.
#include "common/text.h"
#include "console/console.h"
#include "dbfiles/database.h"
#include "dbfiles/record_image.h"
#include "records/browse_state.h"
#include "records/find.h"
#include "records/record_session.h"

namespace tablorix {

enum class NameSource { FirstPrompt, CommandLine, ChangeRequested };

enum class BrowseStep { OpenDatabase, Repaint, Advance, Display, Exit, Shutdown };

// Exit statuses a script can rely on.
namespace exit_status {
inline constexpr int Normal = 0;
inline constexpr int Refused = 1;       // a refusal of the load
inline constexpr int ErrorReport = 2;   // the error report
inline constexpr int SignalBase = 128;  // plus the signal's number
}  // namespace exit_status

struct Program {
  Console console;     // cells, cursor, print colours, colour scheme
  Database db;         // rebuilt for each database
  BrowseState browse;  // the position and the working texts
  RecordImage record;  // rebuilt for each database
  FindState find;      // lives for the whole run, across databases
  Text databaseName;   // upper-cased, without extension
  Text shownName;      // its last part, as the title row shows it
  NameSource nameSource = NameSource::FirstPrompt;
  Text commandTail;    // as the command line passed it, first character the separating blank
  bool readOnly = false;  // for looking only: nothing is changed, added, deleted or written
  bool readOnlyNoticeDue = false;  // the notice that says so, on the first record shown
  int exitStatus = exit_status::Normal;
  Text fatalMessage;   // a refusal's message, repeated on standard error once the terminal is back
  Text fileMessage;    // after the error report: the file concerned and the system's message
};

inline RecordSession recordSession(Program& p) {
  return RecordSession{p.console, p.db, p.browse, p.record, p.shownName, p.readOnly};
}

// resumeBrowsing: abandons every activity in progress; the browse cycle catches it and goes
// on at the step named.
struct Resume {
  BrowseStep step;
};
[[noreturn]] inline void resumeBrowsing(BrowseStep step) { throw Resume{step}; }

// A typed name with "." starts the program over from start-up.
struct Restart {};

}  // namespace tablorix
