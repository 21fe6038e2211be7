/*
 * Reads --where expressions into conditions and tests records against them. Selection::of has
 * parseCondition split each expression into field, sign and operand, then compiles a regular
 * expression for the searching signs and keeps it in patterns_ at the same index as its condition.
 * matches takes each condition's value from the record, and holds compares it as UTF-8 text, as
 * folded text or as a number. For a folded search the expression is folded once and each value as
 * it is tested, so both sides must use the same folds. Patterns are compiled and run under a UTF-8
 * locale that the Selection owns and frees after them.
 */
#include "rows/selection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "common/utf8.h"
#include "common/value_reading.h"
#include "dbfiles/field_value.h"
#include "rows/named_fields.h"

namespace tablorix {

namespace {

struct ComparisonSign {
  std::string_view sign;
  Comparison comparison;
};
// The two-character signs before the one-character signs they begin with.
constexpr std::array<ComparisonSign, 9> kSigns = {{{"==", Comparison::Is},
                                                   {"!=", Comparison::IsNot},
                                                   {"~*", Comparison::FoundFolded},
                                                   {"<=", Comparison::AtMost},
                                                   {">=", Comparison::AtLeast},
                                                   {"=", Comparison::Begins},
                                                   {"~", Comparison::Found},
                                                   {"<", Comparison::Below},
                                                   {">", Comparison::Above}}};

const ComparisonSign* signAt(std::string_view expression, size_t at) {
  for (const ComparisonSign& s : kSigns)
    if (expression.substr(at).starts_with(s.sign)) return &s;
  return nullptr;
}

bool isNumeric(Comparison c) {
  return c == Comparison::Below || c == Comparison::AtMost || c == Comparison::Above || c == Comparison::AtLeast;
}

std::string faultOf(std::string_view expression, const std::string& why) {
  return "--where=" + std::string(expression) + ": " + why;
}

}  // namespace

namespace {

// An expression folded as the values are, so that it finds in them what it finds in the text
// unfolded: each character the code page holds as its fold, except a character after a
// backslash (\W stays \W) and what the code page lacks, which no folded value holds anyway.
Text foldedExpression(const CodePage& cp, std::string_view expression) {
  const Utf8SortFolds folds(cp);
  Text out;
  bool escaped = false;
  for (size_t at = 0; at < expression.size();) {
    const Utf8Char c = decodeUtf8(expression, at);
    const std::string_view bytes = expression.substr(at, c.length);
    at += c.length;
    const std::optional<std::uint8_t> b = c.fault == Utf8Fault::kNone ? byteOf(cp, c.codePoint) : std::nullopt;
    if (escaped || !b) {
      out += bytes;
    } else {
      const char byte = static_cast<char>(*b);
      folds.append(out, std::string_view(&byte, 1));
    }
    // A backslash that is itself escaped does not escape what follows: after two backslashes a W
    // is folded, after one it is kept.
    escaped = !escaped && bytes == "\\";
  }
  return out;
}

// The C library builds a regular expression's automaton with every repetition counted out, and
// a few signs can make it of any size ("a+++++++++++++++++++++++", "((a{1,99}){1,99}){1,99}"):
// the expression's size with its repetitions counted out (a repetition without a bound as two),
// or why it is no expression to build (a repetition right after one, which POSIX leaves
// undefined), so that no expression takes the memory of the machine.
constexpr long kLargestPattern = 20000;

struct PatternSize {
  long size = 0;
  std::string fault;
};

// The size is counted group by group as the signs are read: "(ab){3}" sums to 2 inside the group,
// which becomes one atom of 2 outside it and 6 after the repetition.
PatternSize patternSize(std::string_view re) {
  struct Group {
    long sum = 0;   // what the group holds so far
    long last = 0;  // the last atom's size, which a repetition multiplies
    bool repeated = false;  // the last token was a repetition
  };
  std::vector<Group> groups(1);
  const auto atom = [&](long size) {
    Group& g = groups.back();
    g.sum += size;
    g.last = size;
    g.repeated = false;
  };
  const auto repeat = [&](long times) {
    Group& g = groups.back();
    if (g.repeated) return false;
    g.sum += g.last * (times - 1);
    g.last *= times;
    g.repeated = true;
    return true;
  };
  for (size_t at = 0; at < re.size(); ++at) {
    const char c = re[at];
    long times = 0;
    if (c == '*' || c == '+') {
      times = 2;
    } else if (c == '?') {
      // "?" adds no size but still counts as a repetition, so "a?*" is refused just as "a**" is.
      times = 1;
    } else if (c == '{') {
      const size_t close = re.find('}', at);
      const std::string_view inside = re.substr(at + 1, close == std::string_view::npos ? 0 : close - at - 1);
      long bound = 0;
      // Held at kLargestPattern, so a long run of digits cannot overflow. As sizes are also
      // checked after each token, an atom times its repetitions stays within 20000 times 20000.
      for (const char d : inside) bound = d >= '0' && d <= '9' ? std::min(bound * 10 + (d - '0'), kLargestPattern) : bound;
      if (close != std::string_view::npos && !inside.empty() && inside.find_first_not_of("0123456789,") == inside.npos) {
        times = std::max(bound, 1L);
        at = close;
      }
    }
    if (times > 0) {
      if (!repeat(times)) return {0, "a repetition right after a repetition, which POSIX leaves undefined"};
    } else if (c == '\\') {
      ++at;
      atom(1);
    } else if (c == '[') {
      // Signs inside a bracket expression are plain characters, so it is skipped whole and counts
      // as 1. A "]" that comes first, also after "^", belongs to the set, and the one closing
      // [:alpha:] ends only the class. "[]*]+" is thus one set and one repetition, of size 2.
      size_t end = at + 1;
      if (end < re.size() && re[end] == '^') ++end;
      if (end < re.size() && re[end] == ']') ++end;
      while (end < re.size() && re[end] != ']') {
        const char kind = re[end] == '[' && end + 1 < re.size() ? re[end + 1] : 0;
        if (kind == ':' || kind == '=' || kind == '.') {
          const size_t closing = re.find(std::string{kind, ']'}, end + 2);
          end = closing == std::string_view::npos ? re.size() : closing + 2;
        } else {
          ++end;
        }
      }
      at = end;
      atom(1);
    } else if (c == '(') {
      groups.emplace_back();
    } else if (c == ')' && groups.size() > 1) {
      const long inner = std::max(groups.back().sum, 1L);
      groups.pop_back();
      atom(inner);
    } else {
      atom(1);
    }
    if (groups.back().sum > kLargestPattern || groups.back().last > kLargestPattern)
      return {0, "too large once its repetitions are counted out"};
  }
  // Groups left open are added in, so "((ab" gives 2 and it is left to regcomp to refuse it.
  long total = 0;
  for (const Group& g : groups) total += g.sum;
  return {total, total > kLargestPattern ? "too large once its repetitions are counted out" : ""};
}

// Text compared from its start loses its trailing blanks, since fieldValue gives values without
// them: with the blank kept, "CITY==Rome " would hold for no value. In a regular expression a
// blank may be part of what is sought, so it stays. The numeric signs leave text empty, and
// parseCondition sets their number.
Condition conditionOf(const CodePage& cp, int field, Comparison comparison, std::string_view operand) {
  Condition c;
  c.field = field;
  c.comparison = comparison;
  switch (comparison) {
    case Comparison::Begins:
    case Comparison::Is:
    case Comparison::IsNot: c.text = Text(trimTrailingBlanks(operand)); break;
    case Comparison::Found: c.text = Text(operand); break;
    case Comparison::FoundFolded: c.text = foldedExpression(cp, operand); break;
    default: break;
  }
  return c;
}

}  // namespace

// Tries each place where a sign stands, because field names may hold signs themselves, and keeps
// the last place whose text before it names a field. With fields "A" and "A=B", "A=B=x" reads as
// field "A=B" with operand "x". In "A<=5" the "=" at the next place changes nothing, as "A<" is no
// field there.
std::variant<Condition, SelectionFault> parseCondition(std::span<const Text> names, const CodePage& cp,
                                                       std::string_view expression, bool decimalComma) {
  const ComparisonSign* firstSign = nullptr;
  size_t firstAt = 0;
  const ComparisonSign* sign = nullptr;  // after the longest field's name
  size_t signAtField = 0;
  int field = 0;
  for (size_t at = 0; at < expression.size(); ++at) {
    const ComparisonSign* s = signAt(expression, at);
    if (s == nullptr) continue;
    if (firstSign == nullptr) {
      firstSign = s;
      firstAt = at;
    }
    if (const int f = fieldNamed(names, expression.substr(0, at)); f != 0) {
      field = f;
      sign = s;
      signAtField = at;
    }
  }
  if (field != 0) {
    const std::string_view operand = expression.substr(signAtField + sign->sign.size());
    Condition c = conditionOf(cp, field, sign->comparison, operand);
    c.decimalComma = decimalComma;
    if (isNumeric(c.comparison)) {
      const std::optional<double> n = numberIn(trimTrailingBlanks(operand), decimalComma);
      // The second reading, with a decimal comma, serves the message only: the condition is
      // refused either way.
      if (!n)
        return SelectionFault{faultOf(expression, "\"" + std::string(operand) + "\" is no number, which " +
                                                      std::string(sign->sign) + " compares with" +
                                                      (!decimalComma && numberIn(trimTrailingBlanks(operand), true)
                                                           ? " (with --decimal-comma it is one)"
                                                           : ""))};
      c.number = *n;
    }
    return c;
  }
  if (firstSign == nullptr)
    return SelectionFault{faultOf(expression, "no comparison (FIELD=TEXT, ==, !=, ~RE, ~*RE, <N, <=, >, >=)")};
  return SelectionFault{faultOf(expression, "\"" + trimBlanks(expression.substr(0, firstAt)) +
                                                "\" is no field (the fields: " + fieldNamesList(names) + ")")};
}

// A compiled regular expression, owned.
struct Selection::Pattern {
  regex_t compiled{};
  bool made = false;  // regcomp succeeded: there is something to free
  // The expression is plain ASCII text, no character of it special: found as the text is, far
  // faster than the regular expression finds it.
  bool literal = false;
  ~Pattern() {
    if (made) regfree(&compiled);
  }
};

Selection::Selection(const CodePage& cp)
    : cp_(&cp), utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)), folds_(std::make_unique<Utf8SortFolds>(cp)) {}

// The locale is a bare handle, so it is taken out of other, whose destructor would otherwise free
// it a second time. utf8Value_ and folded_ are not moved, as holds fills them anew for each value.
Selection::Selection(Selection&& other) noexcept
    : cp_(other.cp_),
      utf8_(std::exchange(other.utf8_, nullptr)),
      conditions_(std::move(other.conditions_)),
      patterns_(std::move(other.patterns_)),
      folds_(std::move(other.folds_)) {}

Selection& Selection::operator=(Selection&& other) noexcept {
  // Without this a self-move would free the locale and go on holding its handle.
  if (this == &other) return *this;
  patterns_ = std::move(other.patterns_);  // freed while this one's locale still stands
  if (utf8_ != nullptr) freelocale(utf8_);
  cp_ = other.cp_;
  utf8_ = std::exchange(other.utf8_, nullptr);
  conditions_ = std::move(other.conditions_);
  folds_ = std::move(other.folds_);
  return *this;
}

Selection::~Selection() {
  // Members are destroyed only after this body, so the patterns are cleared by hand while the
  // locale they were compiled under still exists.
  patterns_.clear();
  if (utf8_ != nullptr) freelocale(utf8_);
}

// The first expression that cannot be used ends the reading with its fault. No expressions at all
// give a Selection that every record matches.
std::variant<Selection, SelectionFault> Selection::of(std::span<const Text> names, const CodePage& cp,
                                                      std::span<const std::string> expressions, bool decimalComma) {
  Selection s(cp);
  for (const std::string& e : expressions) {
    std::variant<Condition, SelectionFault> read = parseCondition(names, cp, e, decimalComma);
    if (auto* fault = std::get_if<SelectionFault>(&read)) return std::move(*fault);
    Condition& c = std::get<Condition>(read);
    std::unique_ptr<Pattern> pattern;
    if (c.comparison == Comparison::Found || c.comparison == Comparison::FoundFolded) {
      if (const PatternSize size = patternSize(c.text); !size.fault.empty())
        return SelectionFault{faultOf(e, "not a regular expression to use: " + size.fault)};
      pattern = std::make_unique<Pattern>();
      // Without the UTF-8 locale a pattern matches byte by byte: "." is then one byte.
      const locale_t before = s.utf8_ != nullptr ? uselocale(s.utf8_) : nullptr;
      // The locale switch holds for the whole thread, so it is undone straight after the call,
      // before an error can return.
      const int error = regcomp(&pattern->compiled, c.text.c_str(), REG_EXTENDED | REG_NOSUB);
      if (before != nullptr) uselocale(before);
      if (error != 0) {
        char why[256];
        regerror(error, &pattern->compiled, why, sizeof why);
        return SelectionFault{faultOf(e, std::string("not a regular expression: ") + why)};
      }
      pattern->made = true;
      // In UTF-8 an ASCII character is one byte that is never part of another character, so a
      // search by bytes finds what the expression would. An empty expression is left to regexec.
      pattern->literal = !c.text.empty() && std::all_of(c.text.begin(), c.text.end(), [](char ch) {
        return ch >= ' ' && ch <= '~' && std::string_view("\\.[]()*+?{}|^$").find(ch) == std::string_view::npos;
      });
    }
    s.conditions_.push_back(std::move(c));
    // Null for the signs that need no pattern: both vectors must keep the same length, since
    // matches pairs them by index.
    s.patterns_.push_back(std::move(pattern));
  }
  return s;
}

// utf8Value_ and folded_ are refilled for each value although the method is const, so two threads
// must not test records with the same Selection at once.
bool Selection::holds(const Condition& c, const Pattern* p, std::string_view value) const {
  switch (c.comparison) {
    case Comparison::Begins:
    case Comparison::Is:
    case Comparison::IsNot:
      utf8Value_.clear();
      appendAsUtf8(utf8Value_, *cp_, value);
      // An empty operand makes "CITY=" hold for every value, as each begins with nothing, while
      // "CITY==" holds only for an empty one.
      if (c.comparison == Comparison::Begins) return utf8Value_.starts_with(c.text);
      return (utf8Value_ == c.text) == (c.comparison == Comparison::Is);
    case Comparison::Found:
    case Comparison::FoundFolded: {
      std::string_view text;  // ended by code 0 for the regular expression
      if (c.comparison == Comparison::Found) {
        utf8Value_.clear();
        appendAsUtf8(utf8Value_, *cp_, value);
        text = utf8Value_;
      } else {
        // The buffer only grows: room for kMostBytes per byte of the value and one more for the
        // closing code 0.
        if (folded_.size() < value.size() * Utf8SortFolds::kMostBytes + 1)
          folded_.resize(value.size() * Utf8SortFolds::kMostBytes + 1);
        char* const end = folds_->put(folded_.data(), value);
        *end = '\0';
        text = std::string_view(folded_.data(), static_cast<size_t>(end - folded_.data()));
      }
      if (p->literal) return text.find(c.text) != std::string_view::npos;
      // With REG_STARTEND this is input: regexec searches bytes 0 to text.size(), so a code 0
      // inside a value does not end the text early.
      regmatch_t whole{0, static_cast<regoff_t>(text.size())};
      const locale_t before = utf8_ != nullptr ? uselocale(utf8_) : nullptr;
      const bool found = regexec(&p->compiled, text.data(), 1, &whole, REG_STARTEND) == 0;
      if (before != nullptr) uselocale(before);
      return found;
    }
    case Comparison::Below:
    case Comparison::AtMost:
    case Comparison::Above:
    case Comparison::AtLeast: {
      const std::optional<double> n = numberIn(value, c.decimalComma);
      // A value that is no number fails all four signs, so "N<5" and "N>=5" can both leave out the
      // same record.
      if (!n) return false;
      switch (c.comparison) {
        case Comparison::Below: return *n < c.number;
        case Comparison::AtMost: return *n <= c.number;
        case Comparison::Above: return *n > c.number;
        default: return *n >= c.number;
      }
    }
  }
  return false;
}

bool Selection::matches(const FieldTable& fields, std::string_view record) const {
  for (size_t i = 0; i < conditions_.size(); ++i)
    if (!holds(conditions_[i], patterns_[i].get(), fieldValue(fields, record, conditions_[i].field))) return false;
  return true;
}

}  // namespace tablorix
