/*
 * Compares numberIn and dateIn with tables of texts and the values they must give. An empty
 * expected value means that the whole text is refused: "12 kg" is not read as 12, nor "01-01-200"
 * as some early year. Spaces around a value do no harm.
 */
#include "common/value_reading.h"

#include <gtest/gtest.h>

namespace tablorix::testing {
namespace {

TEST(ValueReading, ReadsNumbersWithADecimalPointOrADecimalComma) {
  const struct {
    const char* value;
    // point is expected from the plain call, comma from the call with true. The same text can be
    // valid in both and differ, as 1.234 does.
    std::optional<double> point, comma;
  } cases[] = {
      {"12", 12, 12},
      {" -12.5 ", -12.5, std::nullopt},
      {"-129,32", std::nullopt, -129.32},
      {"1.234,56", std::nullopt, 1234.56},
      {"12.345.678,9", std::nullopt, 12345678.9},
      {"1.234", 1.234, 1234},  // a group mark where the comma is the decimal point
      {"+3", 3, 3},
      {",5", std::nullopt, 0.5},
      {".5", 0.5, std::nullopt},
      {"3e4", 30000, std::nullopt},
      {"1.23,4", std::nullopt, std::nullopt},  // a group of two
      {"1234.567,8", std::nullopt, std::nullopt},  // a first group of four
      {"1,234.56", std::nullopt, std::nullopt},
      {"1,2,3", std::nullopt, std::nullopt},
      {"12 kg", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {",", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberIn(c.value), c.point) << c.value;
    EXPECT_EQ(numberIn(c.value, true), c.comma) << c.value;
  }
}

TEST(ValueReading, ReadsTheDatesPeopleWriteAndTwoDigitYearsAsStrptimeDoes) {
  // 30 years of 365 days are 10950, and the 7 leap days from 1972 to 1996 make 10957.
  const long jan1st2000 = 10957;  // days since 1970-01-01
  const struct {
    const char* value;
    // Zero is a real date, 01-01-70, and earlier days are negative, so only an empty optional can
    // mean that there is no date.
    std::optional<long> days;
  } cases[] = {
      {"01-01-70", 0},
      {"01/01/2000", jan1st2000},
      {"2000-01-01", jan1st2000},
      {"1-1-00", jan1st2000},
      {" 12/31/1999 ", jan1st2000 - 1},
      {"12-31-68", 36159},  // 2068-12-31: 00 to 68 are 20xx
      {"01-01-69", -365},         // 69 to 99 are 19xx
      {"02/29/2024", 19782},
      {"03-01-1900", -25508},
      {"02/29/2023", std::nullopt},  // no such day
      {"02/29/1900", std::nullopt},
      {"13/01/2000", std::nullopt},
      {"00-10-2000", std::nullopt},
      {"2000/01/01", std::nullopt},  // year first only with dashes
      {"2000-1-1", std::nullopt},
      {"01-01/2000", std::nullopt},
      {"01-01-200", std::nullopt},
      {"1.1.2000", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dateIn(c.value), c.days) << c.value;
}

}  // namespace
}  // namespace tablorix::testing
