/*
 * Turns a text into a number or a count of days, or gives nothing when any part of it does not
 * fit. Both entry points trim the text first, then parse it with an index that digitsAt moves past
 * each run of digits; a parse succeeds only if that index ends at the end of the text. Comma
 * numbers are rewritten in point form and passed on to pointNumber, so both notations end in the
 * same conversion. No state is kept between calls.
 */
#include "common/value_reading.h"

#include <charconv>
#include <string>

#include "common/text.h"

namespace tablorix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text of nothing but blanks comes out empty, which both parsers refuse. A tab is not trimmed,
// so it makes the value unreadable.
std::string_view withoutBlanks(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return v;
}

// The digits from `at` on; `at` moved past them.
std::string_view digitsAt(std::string_view v, size_t& at) {
  const size_t from = at;
  while (at < v.size() && isDigit(v[at])) ++at;
  return v.substr(from, at - from);
}

std::optional<double> pointNumber(std::string_view v) {
  if (v.starts_with('+')) v.remove_prefix(1);
  size_t at = v.starts_with('-') ? 1 : 0;
  size_t digits = digitsAt(v, at).size();
  if (at < v.size() && v[at] == '.') digits += digitsAt(v, ++at).size();
  // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return std::nullopt;
  if (at < v.size() && (v[at] == 'e' || v[at] == 'E')) {
    ++at;
    if (at < v.size() && (v[at] == '+' || v[at] == '-')) ++at;
    if (digitsAt(v, at).empty()) return std::nullopt;
  }
  if (at != v.size()) return std::nullopt;
  return numericValue(Text(v));
}

// "1.234,56": the same number with the point where the comma stood and no group marks.
std::optional<double> commaNumber(std::string_view v) {
  std::string plain;
  size_t at = 0;
  if (at < v.size() && (v[at] == '+' || v[at] == '-')) plain.push_back(v[at++]);
  const std::string_view first = digitsAt(v, at);
  plain += first;
  // Groups of three after the first of one to three digits.
  while (at < v.size() && v[at] == '.' && !first.empty() && first.size() <= 3) {
    // "1.23" fails here; "1234.567" never enters the loop, and its point left unread fails the end
    // test below.
    const std::string_view group = digitsAt(v, ++at);
    if (group.size() != 3) return std::nullopt;
    plain += group;
  }
  // A sign is not a digit, so "-" alone counts 0. "1.234,56" has "1234" here and becomes
  // "1234.56".
  size_t digits = plain.size() - (plain.starts_with('-') || plain.starts_with('+') ? 1 : 0);
  if (at < v.size() && v[at] == ',') {
    const std::string_view fraction = digitsAt(v, ++at);
    plain += "." + std::string(fraction);
    digits += fraction.size();
  }
  if (digits == 0 || at != v.size()) return std::nullopt;
  return pointNumber(plain);
}

std::optional<int> numberOf(std::string_view digits) {
  int n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// The days from 1970-01-01 to the date (the civil calendar's count of days, by eras of 400
// years).
long daysSinceEpoch(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  // Division truncates towards zero, so the 399 makes a negative year round down: -1 falls in era
  // -1, as its year 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  // Years run from March, which puts the leap day last: 1 March is day 0, 1 April (153 + 2) / 5 =
  // 31.
  const long dayOfYear = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct DateParts {
  std::string_view first, second, third;
  char separator = 0;
};

// Three runs of digits with one separator, "-" or "/", between them.
std::optional<DateParts> partsOf(std::string_view v) {
  DateParts p;
  size_t at = 0;
  p.first = digitsAt(v, at);
  if (at == v.size() || (v[at] != '-' && v[at] != '/')) return std::nullopt;
  p.separator = v[at];
  p.second = digitsAt(v, ++at);
  // Mixed separators are refused, but parts may still be empty; dateIn checks their lengths.
  if (at == v.size() || v[at] != p.separator) return std::nullopt;
  p.third = digitsAt(v, ++at);
  if (at != v.size()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<double> numberIn(std::string_view value, bool decimalComma) {
  const std::string_view v = withoutBlanks(value);
  return decimalComma ? commaNumber(v) : pointNumber(v);
}

std::optional<long> dateIn(std::string_view value) {
  const std::optional<DateParts> p = partsOf(withoutBlanks(value));
  if (!p) return std::nullopt;
  const bool yearFirst = p->first.size() == 4;
  if (yearFirst && (p->separator != '-' || p->second.size() != 2 || p->third.size() != 2)) return std::nullopt;
  const std::string_view month = yearFirst ? p->second : p->first, day = yearFirst ? p->third : p->second,
                         year = yearFirst ? p->first : p->third;
  if (month.empty() || month.size() > 2 || day.empty() || day.size() > 2 || (year.size() != 2 && year.size() != 4))
    return std::nullopt;
  // The lengths checked above leave one to four digits, so numberOf cannot fail here.
  int y = *numberOf(year);
  const int m = *numberOf(month), d = *numberOf(day);
  if (year.size() == 2) y += y >= 69 ? 1900 : 2000;
  // The month is tested before daysInMonth, which indexes its table with it.
  if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  return daysSinceEpoch(y, m, d);
}

}  // namespace tablorix
