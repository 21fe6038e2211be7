#include "rows/selection.h"

#include <gtest/gtest.h>

#include "harness/fixtures.h"
#include "rows/record_export.h"

namespace tablorix::testing {
namespace {

// NAME 10, CITY 8, AMOUNT 6, and A=B 3, whose name holds a comparison's sign.
const std::vector<FieldSpec> kFields = {{"NAME", 10}, {"CITY", 8}, {"AMOUNT", 6}, {"A=B", 3}};

FieldTable fieldTable() {
  FieldTable t;
  t.count = static_cast<int>(kFields.size());
  int start = 1;
  for (size_t i = 0; i < kFields.size(); ++i) {
    t.fields[i + 1] = FieldDef{leftJustify(kFields[i].name, 12), kFields[i].width, start, kFields[i].width + 13};
    start += kFields[i].width;
  }
  t.recordLength = start;
  return t;
}

struct Matched {
  const char* expression;
  std::vector<std::string> values;  // the record's fields, in code page 437
  bool taken;
};

const Matched kMatched[] = {
    // = is the editor's find: a prefix, case counts, trailing blanks of the text aside.
    {"NAME=Smi", {"Smith"}, true},
    {"name=Smi", {"Smith"}, true},  // the field named in any case, as --sort names it
    {" NAME =Smi", {"Smith"}, true},
    {"NAME=smi", {"Smith"}, false},
    {"NAME=Smi  ", {"Smith"}, true},
    {"NAME= Smi", {"Smith"}, false},  // a leading blank counts
    {"NAME=", {""}, true},
    {"NAME=Smithson", {"Smith"}, false},
    // == the whole value, != its opposite.
    {"NAME==Smith", {"Smith"}, true},
    {"NAME==Smith ", {"Smith"}, true},
    {"NAME==Smi", {"Smith"}, false},
    {"NAME!=Smi", {"Smith"}, true},
    {"NAME!=Smith", {"Smith"}, false},
    {"NAME==", {""}, true},
    {"NAME==a b", {std::string("a\0b", 3)}, true},  // code 0 reads as the blank it shows as
    {"NAME=a b", {std::string("a\0bc", 4)}, true},
    {"CITY==Malm\xC3\xB6", {"", "Malm\x94"}, true},  // the text is UTF-8, the record code page 437
    {"CITY=Malm\xC3\xB6", {"", "Malm\x94"}, true},
    {"CITY==\xE2\x82\xAC", {"", "x"}, false},  // a character 437 lacks
    {"CITY!=\xE2\x82\xAC", {"", "x"}, true},
    {"CITY==\xE2\x98\xBA", {"", "\x01"}, true},  // a PC graphic byte as the glyph it shows
    // ~ a POSIX extended regular expression found in the UTF-8 value.
    {"NAME~^S.*h$", {"Smith"}, true},
    {"NAME~mit", {"Smith"}, true},
    {"NAME~MIT", {"Smith"}, false},
    {"NAME~^(Jo|Sm)", {"Jones"}, true},
    {"CITY~^Malm.$", {"", "Malm\x94"}, true},  // "." is one character, ö's two bytes
    {"CITY~\xC3\xB6", {"", "Malm\x94"}, true},
    // ~* the same on folded text: case and accents aside.
    {"NAME~*^SMITH$", {"Smith"}, true},
    {"CITY~*malmo", {"", "MALM\x99"}, true},  // Ö
    {"CITY~*MALM\xC3\xB6", {"", "malmo"}, true},
    {"NAME~*\\W", {"Smith"}, false},  // what follows a backslash is not folded
    {"NAME~*[[:alpha:]]+", {"Smith"}, true},
    // <, <=, >, >= on numbers as :num reads them; no number never matches.
    {"AMOUNT<10", {"", "", "9.5"}, true},
    {"AMOUNT<10", {"", "", "10"}, false},
    {"AMOUNT<=10", {"", "", " 10"}, true},
    {"AMOUNT>-1e1", {"", "", "-5"}, true},
    {"AMOUNT>=+3", {"", "", "3.0"}, true},
    {"AMOUNT>3", {"", "", "12abc"}, false},
    {"AMOUNT<3", {"", "", ""}, false},
    {"AMOUNT>=0", {"", "", "0"}, true},
    // A field's name that holds a sign: the first place leaving a field's name is taken.
    {"A=B==x", {"", "", "", "x"}, true},
    {"A=B=", {"", "", "", "x"}, true},
};

TEST(Selection, MatchesAsEachComparisonReads) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  for (const Matched& m : kMatched) {
    SCOPED_TRACE(m.expression);
    const std::vector<std::string> expressions = {m.expression};
    auto made = Selection::of(names, defaultCodePage(), expressions);
    ASSERT_TRUE(std::holds_alternative<Selection>(made)) << std::get<SelectionFault>(made).text;
    std::vector<std::string> values = m.values;
    values.resize(kFields.size());
    EXPECT_EQ(std::get<Selection>(made).matches(fields, dataRecord(kFields, values)), m.taken);
  }
}

// An expression of plain text is found without the regular expression machinery: what it finds
// must be what the same text as a regular expression, "(TEXT)", finds, folded or not.
TEST(Selection, FindsPlainTextAsTheRegularExpressionOfItFinds) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  const std::vector<std::string> texts = {"mit", "MIT", "Smith", "h", "a b", "o", "Malmo", "e ", "th  ", "x", "~#@"};
  const std::vector<std::string> cities = {"Malm\x94", "MALM\x99", "", std::string("a\0b", 3), "x~#@y", "th", "Smith"};
  const auto finds = [&](const std::string& expression, const std::string& city) {
    const std::vector<std::string> expressions = {expression};
    auto made = Selection::of(names, defaultCodePage(), expressions);
    EXPECT_TRUE(std::holds_alternative<Selection>(made)) << expression;
    return std::holds_alternative<Selection>(made) &&
           std::get<Selection>(made).matches(fields, dataRecord(kFields, {"", city, "", ""}));
  };
  int found = 0;
  for (const std::string& text : texts)
    for (const std::string& city : cities)
      for (const std::string sign : {"~", "~*"}) {
        SCOPED_TRACE("CITY" + sign + text + " in " + city);
        const bool plain = finds("CITY" + sign + text, city);
        EXPECT_EQ(plain, finds("CITY" + sign + "(" + text + ")", city));
        found += plain ? 1 : 0;
      }
  EXPECT_GT(found, 8);  // the table finds something, folded and not
}

TEST(Selection, EveryConditionMustHold) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  const std::vector<std::string> both = {"NAME=Sm", "AMOUNT>5"};
  auto made = Selection::of(names, defaultCodePage(), both);
  const Selection& s = std::get<Selection>(made);
  EXPECT_FALSE(s.takesAll());
  EXPECT_TRUE(s.matches(fields, dataRecord(kFields, {"Smith", "", "6", ""})));
  EXPECT_FALSE(s.matches(fields, dataRecord(kFields, {"Smith", "", "4", ""})));
  EXPECT_FALSE(s.matches(fields, dataRecord(kFields, {"Jones", "", "6", ""})));
  auto none = Selection::of(names, defaultCodePage(), {});
  EXPECT_TRUE(std::get<Selection>(none).takesAll());
  EXPECT_TRUE(std::get<Selection>(none).matches(fields, dataRecord(kFields, {"", "", "", ""})));
}

// With a decimal comma (--decimal-comma) both the operand and the values read as 1.234,56.
TEST(Selection, ReadsNumbersWithADecimalCommaWhenAsked) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  const struct {
    const char* expression;
    const char* amount;
    bool taken;
  } cases[] = {
      {"AMOUNT>1.000,5", "1.234", true},
      {"AMOUNT>1.000,5", "999,99", false},
      {"AMOUNT<=-129,32", "-129,3", false},
      {"AMOUNT<0", "-12,5", true},
      {"AMOUNT>=0", "12.5", false},  // a group of one digit: no number with a decimal comma
  };
  for (const auto& c : cases) {
    const std::vector<std::string> expressions = {c.expression};
    auto made = Selection::of(names, defaultCodePage(), expressions, true);
    ASSERT_TRUE(std::holds_alternative<Selection>(made)) << std::get<SelectionFault>(made).text;
    EXPECT_EQ(std::get<Selection>(made).matches(fields, dataRecord(kFields, {"x", "", c.amount, ""})), c.taken)
        << c.expression << " " << c.amount;
  }
  // Without it the operand is no number.
  const std::vector<std::string> comma = {"AMOUNT>1,5"};
  EXPECT_TRUE(std::holds_alternative<SelectionFault>(Selection::of(names, defaultCodePage(), comma)));
}

TEST(Selection, NamesWhatIsWrongWithAnExpression) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  const std::pair<const char*, std::string> faults[] = {
      {"TOWN=x", "--where=TOWN=x: \"TOWN\" is no field (the fields: NAME, CITY, AMOUNT, A=B)"},
      {"=x", "--where==x: \"\" is no field (the fields: NAME, CITY, AMOUNT, A=B)"},
      {"NAME", "--where=NAME: no comparison (FIELD=TEXT, ==, !=, ~RE, ~*RE, <N, <=, >, >=)"},
      {"AMOUNT<ten", "--where=AMOUNT<ten: \"ten\" is no number, which < compares with"},
      {"AMOUNT>=", "--where=AMOUNT>=: \"\" is no number, which >= compares with"},
      {"AMOUNT<1 2", "--where=AMOUNT<1 2: \"1 2\" is no number, which < compares with"},
      {"AMOUNT<1,5", "--where=AMOUNT<1,5: \"1,5\" is no number, which < compares with (with --decimal-comma it is one)"},
  };
  for (const auto& [expression, message] : faults) {
    const std::vector<std::string> expressions = {"NAME=a", expression};
    auto made = Selection::of(names, defaultCodePage(), expressions);
    ASSERT_TRUE(std::holds_alternative<SelectionFault>(made)) << expression;
    EXPECT_EQ(std::get<SelectionFault>(made).text, message);
  }
  // Expressions whose automaton the C library would make of any size.
  for (const char* huge : {"NAME~b++++++++++++++++++++++++", "NAME~((a{1,99}){1,99}){1,99}", "NAME~*a{3}*",
                           "NAME~((((((((((((((((((((a+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+)+"}) {
    const std::vector<std::string> expressions = {huge};
    auto made = Selection::of(names, defaultCodePage(), expressions);
    ASSERT_TRUE(std::holds_alternative<SelectionFault>(made)) << huge;
    EXPECT_TRUE(std::get<SelectionFault>(made).text.starts_with("--where=" + std::string(huge) +
                                                                ": not a regular expression to use: "))
        << std::get<SelectionFault>(made).text;
  }
  // The usual ones are none of those.
  for (const char* usual : {"NAME~^(Sm|Jo)[[:alpha:]]{2,8}$", "NAME~a*b+c?", "NAME~[]*+]+", "NAME~\\++", "NAME~x{,3}"}) {
    const std::vector<std::string> expressions = {usual};
    EXPECT_TRUE(std::holds_alternative<Selection>(Selection::of(names, defaultCodePage(), expressions))) << usual;
  }
  const std::vector<std::string> badPattern = {"NAME~(a"};
  auto made = Selection::of(names, defaultCodePage(), badPattern);
  ASSERT_TRUE(std::holds_alternative<SelectionFault>(made));
  EXPECT_TRUE(std::get<SelectionFault>(made).text.starts_with("--where=NAME~(a: not a regular expression: "))
      << std::get<SelectionFault>(made).text;
}

TEST(Selection, ReadsTheFieldAndTheOperandOfEachSign) {
  const FieldTable fields = fieldTable();
  const std::vector<Text> names = exportedFieldNames(fields, defaultCodePage());
  const std::tuple<const char*, int, Comparison, std::string> read[] = {
      {"CITY==a=b", 2, Comparison::Is, "a=b"},  {"CITY=<a", 2, Comparison::Begins, "<a"},
      {"CITY!==", 2, Comparison::IsNot, "="},   {"CITY~*A|B", 2, Comparison::FoundFolded, "a|b"},
      {"CITY~=", 2, Comparison::Found, "="},    {"A=B<=1", 4, Comparison::AtMost, ""},
  };
  for (const auto& [expression, field, comparison, text] : read) {
    SCOPED_TRACE(expression);
    const auto parsed = parseCondition(names, defaultCodePage(), expression);
    ASSERT_TRUE(std::holds_alternative<Condition>(parsed));
    const Condition& c = std::get<Condition>(parsed);
    EXPECT_EQ(c.field, field);
    EXPECT_EQ(c.comparison, comparison);
    EXPECT_EQ(c.text, text);
  }
}

}  // namespace
}  // namespace tablorix::testing
