// Fuzz target: the --where expression reader and matcher on arbitrary bytes. The input gives the
// code page, an expression (up to its first line feed) and then the values of a record's three
// fields. An expression is read as a condition or refused with a message naming it; a condition
// names a field there is. Over the record: whatever the expression is, matching ends; == and !=
// of the same text disagree; and each field's own value, as the export writes it, is found by
// FIELD==VALUE, FIELD=VALUE (unless VALUE begins with "=", which makes it ==) and FIELD~*^
// (and not by FIELD!=VALUE).
#include "common/utf8.h"
#include "fuzz_support.h"
#include "harness/fixtures.h"
#include "rows/record_export.h"
#include "rows/selection.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

// N 6, A=B 4 (a name holding a sign), N~ 5.
const std::vector<testing::FieldSpec> kFields = {{"N", 6}, {"A=B", 4}, {"N~", 5}};

FieldTable fieldTable() {
  FieldTable t;
  t.count = static_cast<int>(kFields.size());
  int start = 1;
  for (size_t i = 0; i < kFields.size(); ++i) {
    t.fields[i + 1] = FieldDef{leftJustify(kFields[i].name, kLabelLength), kFields[i].width, start, kFields[i].width + 13};
    start += kFields[i].width;
  }
  t.recordLength = start;
  return t;
}

std::optional<Selection> selectionOf(std::span<const Text> names, const CodePage& cp, const std::string& expression) {
  const std::vector<std::string> expressions = {expression};
  auto made = Selection::of(names, cp, expressions);
  if (auto* fault = std::get_if<SelectionFault>(&made)) {
    require(fault->text.starts_with("--where=" + expression + ": "), "a refusal names the expression");
    return std::nullopt;
  }
  return std::move(std::get<Selection>(made));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes in{data, size};
  const CodePage& cp = *findCodePage(supportedCodePages()[fuzz::takeByte(in) % supportedCodePages().size()]);
  const std::string_view rest = fuzz::remainingBytes(in);
  const size_t end = std::min(rest.find('\n'), rest.size());
  const std::string expression(rest.substr(0, end));
  const std::string_view bytes = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  const FieldTable fields = fieldTable();
  std::string record(bytes.substr(0, static_cast<size_t>(fields.recordLength - 1)));
  record.resize(static_cast<size_t>(fields.recordLength), ' ');
  const std::vector<Text> names = exportedFieldNames(fields, cp);

  const auto parsed = parseCondition(names, cp, expression);
  if (const auto* c = std::get_if<Condition>(&parsed)) require(c->field >= 1 && c->field <= fields.count, "a field there is");
  if (const std::optional<Selection> s = selectionOf(names, cp, expression)) {
    require(std::holds_alternative<Condition>(parsed), "what compiles was read");
    const bool taken = s->matches(fields, record);
    const Condition& c = std::get<Condition>(parsed);
    if (c.comparison == Comparison::Is || c.comparison == Comparison::IsNot) {
      // The same field and text with the other sign: the first place with a field's name before
      // a sign is the same, since == and != are as long.
      std::string other = expression;
      const size_t at = other.find(c.comparison == Comparison::Is ? "==" : "!=");
      if (at != std::string::npos && std::get_if<Condition>(&parsed) != nullptr) {
        other.replace(at, 2, c.comparison == Comparison::Is ? "!=" : "==");
        const auto swapped = parseCondition(names, cp, other);
        const auto* sc = std::get_if<Condition>(&swapped);
        if (sc != nullptr && sc->field == c.field && sc->text == c.text)
          if (const std::optional<Selection> o = selectionOf(names, cp, other))
            require(o->matches(fields, record) != taken, "== and != of the same text disagree");
      }
    }
  }
  std::vector<Text> values;
  exportedValues(fields, cp, record, values);
  for (size_t i = 0; i < values.size(); ++i) {
    // The longest field's name before a sign is taken, which none of these names and signs
    // makes longer.
    for (const char* sign : {"==", "=", "~*^"}) {
      if (sign == std::string_view("=") && values[i].starts_with('=')) continue;  // read as ==
      const std::optional<Selection> s = selectionOf(names, cp, names[i] + sign + (sign[0] == '~' ? "" : values[i]));
      require(s.has_value(), "a field's name and its own value make an expression");
      require(s->matches(fields, record), "a record's own value is found by its field's name");
    }
    const std::optional<Selection> s = selectionOf(names, cp, names[i] + "!=" + values[i]);
    require(s.has_value() && !s->matches(fields, record), "!= of its own value does not find the record");
  }
  return 0;
}
