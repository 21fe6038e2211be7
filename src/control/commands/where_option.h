#pragma once
// The records a command takes: the selection its --where options give, read against the
// database's fields.
#include <optional>
#include <variant>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"
#include "rows/selection.h"

namespace tablorix {

// Every --where of the line read and compiled; the usage error (status 64) of the first that is
// none, naming it (and, for an unknown field, the fields).
std::variant<Selection, CommandOutcome> selectionOf(const CommandRun& r, const FieldTable& fields);

// A database loaded for a command that takes records by --where: the selection, and the data
// file's records to read.
struct SelectedDatabase {
  Database db;
  std::optional<Selection> selection;
  std::optional<DataRecords> records;
};

// Loads the database into s (with the shared lock when only reading it), reads the selection
// and opens the data file; the refusal of the load or the usage error of an expression.
std::optional<CommandOutcome> loadSelected(const CommandRun& r, SelectedDatabase& s, bool readOnly);

}  // namespace tablorix
