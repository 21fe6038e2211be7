#pragma once
// Values read as numbers and dates, for keys that compare them as such, as people write them
// in files and spreadsheets.
#include <optional>
#include <string_view>

namespace tablorix {

// The value as a number, when the whole of it (blanks and code 0 at either end aside) is one:
// digits with a sign, a decimal point and an exponent if any ("-12.5", "3e4"). With
// decimalComma as much of Europe writes them instead: "," the decimal point and "." between
// groups of three digits ("1.234,56", "-129,32", "1234"), no exponent.
std::optional<double> numberIn(std::string_view value, bool decimalComma = false);

// The value as a date, when the whole of it (blanks aside) is one: MM-DD-YY, MM-DD-YYYY,
// MM/DD/YY, MM/DD/YYYY (a month or day of one digit too) or YYYY-MM-DD, a day the month has.
// A two-digit year is taken as POSIX strptime takes %y: 69 to 99 are 1969 to 1999, 00 to 68
// are 2000 to 2068. The date as the days since 1970-01-01, which orders dates as time does.
std::optional<long> dateIn(std::string_view value);

}  // namespace tablorix
