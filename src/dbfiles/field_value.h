#pragma once
// A field's value in a data record, as the data commands compare it: its characters without
// the trailing blanks, and the number it is, if it is one.
#include <optional>
#include <string_view>

#include "dbfiles/field_table.h"

namespace tablorix {

// The value of a field without trailing blanks, code 0 counting as one (as the export has it).
std::string_view fieldValue(const FieldTable& fields, std::string_view record, int field);

// The value as a number, when the whole of it (blanks aside) is one: digits, with a sign, a
// decimal point and an exponent if any.
std::optional<double> numberIn(std::string_view value);

}  // namespace tablorix
