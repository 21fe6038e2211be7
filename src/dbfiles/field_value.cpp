#include "dbfiles/field_value.h"

#include "common/text.h"

namespace tablorix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view fieldValue(const FieldTable& fields, std::string_view record, int field) {
  const FieldDef& f = fieldAt(fields, field);
  std::string_view v = record.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width));
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return v;
}

std::optional<double> numberIn(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  size_t at = v.starts_with('-') ? 1 : 0;
  size_t digits = 0;
  for (; at < v.size() && isDigit(v[at]); ++at) ++digits;
  if (at < v.size() && v[at] == '.')
    for (++at; at < v.size() && isDigit(v[at]); ++at) ++digits;
  if (digits == 0) return std::nullopt;
  if (at < v.size() && (v[at] == 'e' || v[at] == 'E')) {
    size_t e = at + 1;
    if (e < v.size() && (v[e] == '+' || v[e] == '-')) ++e;
    if (e == v.size() || !isDigit(v[e])) return std::nullopt;
    while (e < v.size() && isDigit(v[e])) ++e;
    at = e;
  }
  if (at != v.size()) return std::nullopt;
  return numericValue(Text(v));
}

}  // namespace tablorix
