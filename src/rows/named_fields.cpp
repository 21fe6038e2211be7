/*
 * Finds fields by name and reads sort keys by taking suffixes off the right end until what is left
 * names a field.
 */
#include "rows/named_fields.h"

#include "rows/record_import.h"

namespace tablorix {

// The first match wins where several names fit.
int fieldNamed(std::span<const Text> names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (namesField(names[i], name)) return static_cast<int>(i) + 1;
  return 0;
}

std::string fieldNamesList(std::span<const Text> names) {
  std::string list;
  for (const Text& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// CITY:num:desc is tried whole, then as CITY:num with descending set, then as CITY with numeric
// set too. A suffix given twice, or num together with date, gives no key.
std::optional<SortKey> sortKeyNamed(std::span<const Text> names, std::string_view given) {
  SortKey key;
  for (std::string_view rest = given;;) {
    if ((key.field = fieldNamed(names, rest)) != 0) return key;
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view suffix = rest.substr(colon + 1);
    bool* flag = equalIgnoringCase(suffix, "num")    ? &key.numeric
                 : equalIgnoringCase(suffix, "date") ? &key.date
                 : equalIgnoringCase(suffix, "desc") ? &key.descending
                                                     : nullptr;
    if (flag == nullptr || *flag) return std::nullopt;
    *flag = true;
    if (key.numeric && key.date) return std::nullopt;
    rest = rest.substr(0, colon);
  }
}

}  // namespace tablorix
