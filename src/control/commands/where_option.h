#pragma once
// The records a command takes: the selection its --where options give, read against the
// database's fields.
#include <variant>

#include "control/commands/data_command.h"
#include "dbfiles/field_table.h"
#include "rows/selection.h"

namespace tablorix {

// Every --where of the line read and compiled; the usage error (status 64) of the first that is
// none, naming it (and, for an unknown field, the fields).
std::variant<Selection, CommandOutcome> selectionOf(const CommandRun& r, const FieldTable& fields);

}  // namespace tablorix
