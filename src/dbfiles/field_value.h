#pragma once
// A field's value in a data record, as the data commands compare it: its characters without
// the trailing blanks (read as numbers and dates by common/value_reading.h).
#include <algorithm>
#include <string_view>

#include "dbfiles/field_table.h"

namespace tablorix {

// The value of a field without trailing blanks, code 0 counting as one (as the export has it).
// Inlined even where the program is optimised for size: the export makes it for every field of
// every row.
[[gnu::always_inline]] inline std::string_view fieldValueOf(const FieldDef& f, std::string_view record) {
  const size_t at = std::min(static_cast<size_t>(f.start - 1), record.size());
  const char* begin = record.data() + at;
  const char* end = begin + std::min(static_cast<size_t>(f.width), record.size() - at);
  while (end > begin && (end[-1] == ' ' || end[-1] == '\0')) --end;
  return {begin, static_cast<size_t>(end - begin)};
}
[[gnu::always_inline]] inline std::string_view fieldValue(const FieldTable& fields, std::string_view record, int field) {
  return fieldValueOf(fieldAt(fields, field), record);
}

}  // namespace tablorix
