#pragma once
// The KEY operands of --sort, --duplicates and --dedupe: fields as sort keys name them.
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "control/commands/data_command.h"
#include "dbfiles/database.h"
#include "dbfiles/index_sort.h"

namespace tablorix {

// The keys the operands after the database name give, among the fields' names; the refusal of
// the first that is no key, listing the fields.
std::variant<std::vector<SortKey>, CommandOutcome> keyOperands(const CommandRun& r, std::span<const Text> names);

// A database loaded for a command that takes keys, and the keys, with numbers read with a
// decimal comma where the line says so.
struct KeyedDatabase {
  Database db;
  std::vector<SortKey> keys;
};

// Loads the database into k (with the shared lock when only reading it) and reads the keys; the
// refusal of the load or of a key.
std::optional<CommandOutcome> loadKeyed(const CommandRun& r, KeyedDatabase& k, bool readOnly);

}  // namespace tablorix
