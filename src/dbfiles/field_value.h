#pragma once
// A field's value in a data record, as the data commands compare it: its characters without
// the trailing blanks (read as numbers and dates by common/value_reading.h).
#include <string_view>

#include "dbfiles/field_table.h"

namespace tablorix {

// The value of a field without trailing blanks, code 0 counting as one (as the export has it).
std::string_view fieldValue(const FieldTable& fields, std::string_view record, int field);

}  // namespace tablorix
