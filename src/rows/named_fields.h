#pragma once
// Fields as the data commands' operands name them: by the name a header row gives them (in any
// case, blanks at either end aside), and as sort keys, with :num or :date and :desc after the
// name.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "dbfiles/index_sort.h"

namespace tablorix {

// The 1-based field a name gives among the names (exportedFieldNames); 0 for none.
int fieldNamed(std::span<const Text> names, std::string_view name);

// The names as a message lists them: "LASTNAME, CITY".
std::string fieldNamesList(std::span<const Text> names);

// FIELD, FIELD:num or FIELD:date, each with :desc if wanted (in either order, in any case). A
// field whose own name ends in such a suffix is taken by that name first. Nothing for what is
// no key.
std::optional<SortKey> sortKeyNamed(std::span<const Text> names, std::string_view given);

}  // namespace tablorix
