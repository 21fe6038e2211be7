#pragma once
// The one program-wide state, and the values that pass control between the browse cycle and
// the commands.
#include <array>
#include <string>

#include "common/text.h"
#include "console/console.h"
#include "dbfiles/field_table.h"
#include "dbfiles/index_table.h"
#include "dbfiles/record_image.h"
#include "editor/field_editor.h"
#include "records/find.h"

namespace tablorix {

enum class NameSource { FirstPrompt = 0, CommandLine = 1, ChangeRequested = 2 };

enum class BrowseStep { OpenDatabase, Repaint, Advance, Display, Exit, Shutdown };

struct BrowseState {
  int position = 0;      // slot of the index entry on screen or being looked for; 0 before the first
  int recordNumber = 0;  // data record number of the entry examined last
  std::array<Text, kMaxFields + 1> workingTexts;  // 1..count: the texts the editor changes
  Text databaseName;     // upper-cased, without extension
  NameSource nameSource = NameSource::FirstPrompt;
};

// Exit statuses a script can rely on.
namespace exit_status {
inline constexpr int Normal = 0;
inline constexpr int Refused = 1;      // a refusal of the load
inline constexpr int ErrorReport = 2;  // the error report
inline constexpr int SignalBase = 128; // plus the signal's number
}  // namespace exit_status

struct Program {
  Console console;          // cells, cursor, print colours, write attribute, colour scheme
  BrowseState browse;
  FieldTable fields;        // rebuilt for each database
  IndexTable index;         // rebuilt for each database
  RecordImage record;       // rebuilt for each database
  FieldEditor editor;
  FindState find;           // lives for the whole run, across databases
  Text commandTail;         // as the command line passed it, first character the separating blank
  int exitStatus = exit_status::Normal;
  Text fatalMessage;        // a refusal's message, repeated on standard error once the terminal is back
};

// resumeBrowsing: abandons every activity in progress; the browse cycle catches it and goes
// on at the step named.
struct Resume {
  BrowseStep step;
};
[[noreturn]] inline void resumeBrowsing(BrowseStep step = BrowseStep::Advance) { throw Resume{step}; }

// A typed name with "." starts the program over from start-up.
struct Restart {};

}  // namespace tablorix
