/*
 * Cuts one field's value out of a data record, less trailing blanks and NULs.
 */
#include "dbfiles/field_value.h"

namespace tablorix {

std::string_view fieldValue(const FieldTable& fields, std::string_view record, int field) {
  const FieldDef& f = fieldAt(fields, field);
  std::string_view v = record.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width));
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  // Still points into the caller's record bytes, which must outlive it.
  return v;
}

}  // namespace tablorix
