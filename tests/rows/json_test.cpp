/*
 * Checks the JSON writers by exact bytes: each string case goes through both ways of writing a
 * string, which must agree, and objects are built from parallel lists of names and values.
 */
#include "rows/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tablorix {
namespace {

struct StringCase {
  std::string utf8, json;
};

TEST(JsonString, EscapesQuoteBackslashAndControlCharacters) {
  // The case with code 0 gives its length, 4, since a plain literal would end at that byte.
  const StringCase cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1B\x1F", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"\x7F /", "\"\x7F /\""},
      {"Zoë € ☺ 😀 \u2028", "\"Zoë € ☺ 😀 \u2028\""},
  };
  for (const auto& c : cases) {
    // The text starts with "[" to show that what already stands there is kept.
    Text out = "[";
    appendJsonString(out, c.utf8);
    EXPECT_EQ(out, "[" + c.json) << testing::PrintToString(c.utf8);
    Text inPlace = "[\"" + c.utf8;  // the characters appended after the quote, finished where they stand
    // 2 is the index just past "[" and the opening quote, where the characters still to be escaped
    // begin.
    finishJsonString(inPlace, 2);
    EXPECT_EQ(inPlace, "[" + c.json) << testing::PrintToString(c.utf8);
  }
}

TEST(JsonObject, NamesWithTheirValuesInOrder) {
  const std::vector<Text> names = {"NAME", "CITY", "NOTE"};
  Text out;
  appendJsonObject(out, names, std::vector<Text>{"Zoë", "", "say \"hi\""});
  EXPECT_EQ(out, "{\"NAME\":\"Zoë\",\"CITY\":\"\",\"NOTE\":\"say \\\"hi\\\"\"}");
  Text none;
  appendJsonObject(none, {}, {});
  EXPECT_EQ(none, "{}");
}

}  // namespace
}  // namespace tablorix
