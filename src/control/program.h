#pragma once
// The one program-wide state, and the steps of the browse cycle.
#include <optional>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "console/console.h"
#include "dbfiles/database.h"
#include "dbfiles/record_image.h"
#include "records/browse_state.h"
#include "records/find.h"
#include "records/record_session.h"

namespace tablorix {

enum class NameSource { FirstPrompt, CommandLine, ChangeRequested };

// The points at which the browse cycle goes on. StartUp begins the program again from nothing,
// as a typed name with "." asks.
enum class BrowseStep { StartUp, OpenDatabase, Repaint, Advance, Display, Exit, Shutdown };

// The step at which the browse cycle goes on once every activity in progress has been given up
// (their unsaved working texts dropped); none while they go on.
using LeaveTo = std::optional<BrowseStep>;

// Exit statuses a script can rely on.
namespace exit_status {
inline constexpr int Normal = 0;
inline constexpr int Refused = 1;       // a refusal of the load
inline constexpr int ErrorReport = 2;   // the error report
inline constexpr int NotATerminal = 3;  // editing asked for without a terminal
inline constexpr int Usage = 64;        // a command line the program cannot take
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
  FileCalls* fileCalls = nullptr;  // every call on the database's files goes through these; given by who runs it
  bool readOnly = false;  // for looking only (-R): nothing is changed, added, deleted or written
  // This database is for looking only as well: the disk had no room for its index to be
  // rewritten (index_room.h), so nothing may change that the index could not then hold.
  bool withoutRoom = false;
  bool readOnlyNoticeDue = false;  // the notice that says so, on the first screen after the load
  // Without room because the room's name is another user's file: that user, named in the notice.
  std::optional<Text> roomNameTakenBy;
  int exitStatus = exit_status::Normal;
  Text fatalMessage;   // a refusal's message, repeated on standard error once the terminal is back
  Text fileMessage;    // after the error report: the file concerned and the system's message
  std::vector<Text> settledMessages;  // what the opens settled of changes cut short, told the same way
};

// Whether the database open is for looking only, as asked or for want of room.
inline bool lookingOnly(const Program& p) { return p.readOnly || p.withoutRoom; }

// The notice for a database opened for looking only, once: empty when none is due.
inline Text takeReadOnlyNotice(Program& p) {
  const bool due = p.readOnlyNoticeDue;
  p.readOnlyNoticeDue = false;
  if (!due) return "";
  if (p.withoutRoom && p.roomNameTakenBy)
    return lastPathPart(p.db.files.index) + ".ROOM is " + *p.roomNameTakenBy + "'s: opened for looking only.";
  return p.withoutRoom ? "The disk has no room for rewriting the index: opened for looking only."
                       : "Opened for looking only: no record can be changed, added or deleted.";
}

inline RecordSession recordSession(Program& p) {
  return RecordSession{p.console, p.db, p.browse, p.record, p.shownName, lookingOnly(p)};
}

}  // namespace tablorix
