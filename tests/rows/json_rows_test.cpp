#include "rows/json_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tablorix {
namespace {

// Every row the reader gives, the header first, each value as it stands; the fault at the end.
struct Read {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  std::string fault;  // "LINE:COLUMN: text"
};

Read readAll(std::string_view json) {
  JsonRowReader reader(json);
  Read r;
  while (reader.next()) {
    r.rows.emplace_back(reader.fields().begin(), reader.fields().end());
    r.lines.push_back(reader.line());
  }
  if (reader.faulty())
    r.fault = std::to_string(reader.faultLine()) + ":" + std::to_string(reader.faultColumn()) + ": " + reader.faultText();
  return r;
}

TEST(JsonRows, ReadsTheShapesTheExportWrites) {
  using Rows = std::vector<std::vector<std::string>>;
  const struct {
    std::string json;
    Rows rows;
    std::vector<int> lines;
  } cases[] = {
      {"[\n{\"A\":\"x\",\"B\":\"y\"},\n{\"A\":\"z\",\"B\":\"\"}\n]\n", Rows{{"A", "B"}, {"x", "y"}, {"z", ""}}, {1, 2, 3}},
      {"{\"A\":\"x\"}\n{\"A\":\"z\"}\n", Rows{{"A"}, {"x"}, {"z"}}, {1, 1, 2}},
      {"[]\n", Rows{{}}, {1}},
      {"", Rows{{}}, {1}},
      {"\xEF\xBB\xBF[{\"A\":1}]", Rows{{"A"}, {"1"}}, {1, 1}},
      // Numbers and booleans as written, null as empty; keys met later make columns after.
      {"[{\"N\":-1.50e+3,\"T\":true,\"F\":false,\"Z\":null},{\"Q\":\"q\",\"N\":0}]",
       Rows{{"N", "T", "F", "Z", "Q"}, {"-1.50e+3", "true", "false", "", ""}, {"0", "", "", "", "q"}}, {1, 1, 1}},
      // Escapes, a surrogate pair.
      {"{\"A\":\"q\\\"b\\\\s\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\uDE00x\"}",
       Rows{{"A"}, {"q\"b\\s/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80x"}}, {1, 1}},
      {" \r\n{ \"A\" : \"x\" , \"B\":\"y\" }\r\n\r\n{\"B\":\"w\"}", Rows{{"A", "B"}, {"x", "y"}, {"", "w"}}, {1, 2, 4}},
      // The keys of one field in another case, or with blanks at their ends, share its column.
      {"[{\"Name\":\"x\"},\n{\"NAME \":\"y\",\"B\":\"b\"},\n{\"GR\xC3\x96SSE\":1},{\"gr\xC3\xB6\xC3\x9F" "e\":2}]",
       Rows{{"Name", "B", "GR\xC3\x96SSE"}, {"x", "", ""}, {"y", "b", ""}, {"", "", "1"}, {"", "", "2"}}, {1, 1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Read r = readAll(c.json);
    EXPECT_EQ(r.fault, "");
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(JsonRows, NamesWhereAndWhyItStops) {
  const std::pair<std::string, std::string> cases[] = {
      {"[{\"A\":{\"x\":1}}]", "1:7: the value of \"A\" is an object, which a field cannot hold"},
      {"{\"A\":\"x\"}\n{\"Tags\":[1]}", "2:9: the value of \"Tags\" is an array, which a field cannot hold"},
      {"[{\"A\":\"x\"},]", "1:12: a value expected after the comma"},
      {"[{\"A\":\"x\"}", "1:11: \",\" or \"]\" expected, not the end of the file"},
      {"[{\"A\":\"x\"}] x", "1:13: text after the array's closing \"]\""},
      {"[1]", "1:2: an element of the array is no object"},
      {"{\"A\":\"x\"} 2", "1:11: an object expected, one to a line"},
      {"{\"A\":\"x\",\"A\":\"y\"}", "1:10: the key \"A\" is given twice"},
      {"{\"A\":\"x\",\" a\":\"y\"}", "1:10: the key \" a\" is given twice"},
      {"{\"A\":\"x\ny\"}", "1:8: a control character inside a string (\\n, \\t and the like stand for them)"},
      {"{\"A\":\"\\x\"}", "1:7: \\x is no escape of JSON"},
      {"{\"A\":\"\\u12g4\"}", "1:11: four hexadecimal digits expected after \\u"},
      // A surrogate alone (a high one at the end, or before an escape of no low one; a low one
      // alone) is no character, told at its escape.
      {"{\"A\":\"ab\\ud800\"}", "1:9: \\ud800 is no character: half of a surrogate pair, without the other half"},
      {"{\"A\":\"\\uD800\\u0041\"}", "1:7: \\uD800 is no character: half of a surrogate pair, without the other half"},
      {"{\"A\":\"\\udc00x\"}", "1:7: \\udc00 is no character: half of a surrogate pair, without the other half"},
      {"{\"A\":01}", "1:7: \",\" or \"}\" expected"},
      {"{\"A\":-}", "1:7: a digit expected in a number"},
      {"{\"A\":tru}", "1:6: a value expected"},
      {"{\"A\" \"x\"}", "1:6: \":\" expected"},
      {"{A:1}", "1:2: a key in quotes expected"},
      {"{\"Zoë\":\"a\", 5}", "1:13: a key in quotes expected"},
      {"{\"A\":\"abc", "1:6: a string runs to the end of the file"},
  };
  for (const auto& [json, fault] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(readAll(json).fault, fault);
  }
}

TEST(JsonRows, IsFoundByItsFirstCharacter) {
  for (const char* json : {"[", " \n{", "\xEF\xBB\xBF[{}]"}) EXPECT_TRUE(looksLikeJson(json)) << json;
  for (const char* csv : {"", "A,B\r\n", "\"[x]\",y", "  x{"}) EXPECT_FALSE(looksLikeJson(csv)) << csv;
}

}  // namespace
}  // namespace tablorix
