#pragma once
// The KEY operands of --sort, --duplicates and --dedupe: fields as sort keys name them.
#include <span>
#include <variant>
#include <vector>

#include "control/commands/data_command.h"
#include "dbfiles/index_sort.h"

namespace tablorix {

// The keys the operands after the database name give, among the fields' names; the refusal of
// the first that is no key, listing the fields.
std::variant<std::vector<SortKey>, CommandOutcome> keyOperands(const CommandRun& r, std::span<const Text> names);

}  // namespace tablorix
