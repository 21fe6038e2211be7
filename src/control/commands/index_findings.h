#pragma once
// What the commands that take records through the index do with what the check finds in it. An
// index whose rows would be wrong (a record left out or given twice, an entry for no record) is
// refused before anything is written, naming its first such problems: an export would give wrong
// rows, --duplicates wrong groups, a sort an index as unsound as before, and a change would work
// on the records such entries name, growing the data file for an entry past its end. Other damage
// is gone through, with a warning. (A plain import, which only appends after every record any
// entry names and reads no record, takes the index as it is.)
#include <optional>
#include <vector>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

// What the command does with the records: the words of its refusal and of its warning.
enum class IndexUse { Export, List, Change };

struct IndexFindings {
  std::optional<CommandOutcome> refused;  // status 1, nothing done
  std::vector<CommandMessage> warnings;   // the first finding, and how many there are
};

// The database loaded (its header and index), its records read as the command reads them.
IndexFindings weighIndex(const CommandRun& r, const Database& db, DataRecords& records, IndexUse use);

// The outcome with the warnings put first.
CommandOutcome warnedFirst(std::vector<CommandMessage> warnings, CommandOutcome outcome);

}  // namespace tablorix
