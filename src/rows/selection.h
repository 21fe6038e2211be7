#pragma once
// Which records a command takes (--where=EXPR): conditions on the fields, each of which must
// hold. A condition is FIELD, a comparison and what it compares with:
//   FIELD=TEXT   the value begins with TEXT, as the editor's find matches (case counts, TEXT's
//                trailing blanks aside), the value read as the characters it shows (code 0 as
//                a blank);
//   FIELD==TEXT  the value, trailing blanks aside, is TEXT;  FIELD!=TEXT  it is not;
//   FIELD~RE     a POSIX extended regular expression is found in the value (UTF-8 text);
//   FIELD~*RE    the same, value and expression folded as sorting folds them (case, accents);
//   FIELD<N, <=, >, >=   the value is a number (as a :num sort key reads one) and compares so.
// The field is named as a sort key names it; where a name holds a comparison's characters, the
// longest field's name before a comparison is taken (with fields A and A=B, "A=B==x" compares
// A=B with x).
#include <locale.h>
#include <regex.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/code_page.h"
#include "common/utf8_sort_folds.h"
#include "common/text.h"
#include "dbfiles/field_table.h"

namespace tablorix {


enum class Comparison : std::uint8_t { Begins, Is, IsNot, Found, FoundFolded, Below, AtMost, Above, AtLeast };

struct Condition {
  int field = 0;  // 1-based
  Comparison comparison = Comparison::Begins;
  // Begins, Is, IsNot: the text without its trailing blanks, compared with the value as the
  // export writes it (UTF-8, each byte as the character it shows as). Found: the expression as
  // given; FoundFolded: the expression folded.
  Text text;
  double number = 0;     // Below .. AtLeast
  bool decimalComma = false;  // numbers, the operand's and the values', written 1.234,56
};

// Why an expression is none: the whole message, naming the expression (and, for an unknown
// field, the fields there are).
struct SelectionFault {
  std::string text;
};

// One expression read against the fields' names (as exportedFieldNames gives them); numbers
// with a decimal comma where decimalComma says so (numberIn).
std::variant<Condition, SelectionFault> parseCondition(std::span<const Text> names, const CodePage& cp,
                                                       std::string_view expression, bool decimalComma = false);

// The conditions ready to match records: the regular expressions compiled.
class Selection {
 public:
  // Every expression read and compiled; the first fault met.
  static std::variant<Selection, SelectionFault> of(std::span<const Text> names, const CodePage& cp,
                                                    std::span<const std::string> expressions,
                                                    bool decimalComma = false);
  Selection(Selection&&) noexcept;
  Selection& operator=(Selection&&) noexcept;
  ~Selection();

  // No condition: every record is taken.
  bool takesAll() const { return conditions_.empty(); }
  // Whether every condition holds for the record (the fields' bytes in the code page).
  bool matches(const FieldTable& fields, std::string_view record) const;

 private:
  struct Pattern;
  explicit Selection(const CodePage& cp);
  bool holds(const Condition& c, const Pattern* p, std::string_view value) const;

  const CodePage* cp_;
  locale_t utf8_ = nullptr;  // the regular expressions are compiled and run in C.UTF-8
  std::vector<Condition> conditions_;
  std::vector<std::unique_ptr<Pattern>> patterns_;  // one for each condition, null where it has none
  mutable Text utf8Value_;                          // what a value becomes for a pattern
  // The folds of a value for ~*, made in room kept from value to value, which a text would
  // fill with code 0 for every value first.
  mutable Text folded_;
  std::unique_ptr<const Utf8SortFolds> folds_;
};

}  // namespace tablorix
