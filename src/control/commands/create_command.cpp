// --create NAME FIELD:WIDTH..., --create NAME --fields-from FILE.csv [--truncate]
// [--delimiter=C] [--translit] [--encoding=NAME], --create NAME --like OLD: a new, empty database.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/transliteration.h"
#include "common/utf8.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/new_fields.h"
#include "dbfiles/database_create.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_names.h"
#include "rows/csv.h"
#include "rows/input_file.h"
#include "rows/input_text.h"
#include "rows/record_import.h"

namespace tablorix {

namespace {

const CommandOption kFieldsFrom{"fields-from", OptionValue::Needed};
const CommandOption kLike{"like", OptionValue::Needed};

// The fields given, or the refusal of what gives them; what was said of them on the way.
struct GivenFields {
  std::vector<GivenField> fields;
  std::optional<CommandOutcome> refused;
  std::vector<CommandMessage> notes;
};

// The width of a FIELD:WIDTH operand, after its last colon; empty when there is none.
std::string widthOf(const std::string& operand) {
  const size_t colon = operand.rfind(':');
  return colon == std::string::npos ? "" : operand.substr(colon + 1);
}

// A FIELD:WIDTH operand is a wrong command line unless its width is a number (of at most four
// digits; the range is the database's to refuse).
std::string fieldOperandFault(const std::string& operand) {
  const std::string width = widthOf(operand);
  const bool digits = std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!width.empty() && width.size() <= 4 && digits) return {};
  return "'" + operand + "': FIELD:WIDTH expected, the width a number from " + allowedFieldWidths();
}

// FIELD:WIDTH operands, as the command line checked them.
GivenFields fieldsFromOperands(const CommandRun& r) {
  GivenFields given;
  for (size_t i = 1; i < r.line.operands.size(); ++i) {
    const std::string& operand = r.line.operands[i];
    given.fields.push_back({operand.substr(0, operand.rfind(':')), std::stoi(widthOf(operand))});
  }
  return given;
}

// With --truncate, widths over the widest a field may have are cut to it, and said which.
void capWidths(const std::string& path, GivenFields& given) {
  std::string capped;
  for (GivenField& f : given.fields) {
    if (f.width <= kMaxFieldWidth) continue;
    capped += (capped.empty() ? "" : ", ") + f.name + " (" + std::to_string(f.width) + ")";
    f.width = kMaxFieldWidth;
  }
  if (!capped.empty())
    given.notes.push_back({path, "fields made " + std::to_string(kMaxFieldWidth) +
                                     " wide, the widest allowed, for the longer values of " + capped +
                                     "; --import --truncate cuts them"});
}

// The length a value takes in its field: its characters, or with a transliteration the bytes
// its nearest equivalents take in the code page (€ as EUR: 3), as --import --translit stores it.
size_t storedLength(std::string_view value, const CodePage& cp, Transliteration* transliteration) {
  if (transliteration != nullptr) {
    const Utf8Conversion c = convertFromUtf8(cp, value, {}, transliteration);
    if (c.outcome == FromUtf8Outcome::kConverted) return c.length;
  }
  return utf8Length(value);
}

// The header row's names, and for each column the length of its longest value (at least 1),
// the file read as --import reads it.
GivenFields fieldsFromFile(const CommandRun& r) {
  const std::string path = r.line.value(kFieldsFrom).value_or("");
  const InputFile input(path);
  const InputText text(input.bytes(), encodingOf(r.line));
  GivenFields given;
  if (const auto& f = text.fault()) {
    given.refused = refusal(path + ":" + std::to_string(f->line), f->text);
    return given;
  }
  std::optional<Transliteration> transliteration;
  if (r.line.has(kTranslitOption)) {
    transliteration.emplace(r.cp);
    if (!transliteration->available()) {
      given.refused = refusal("", "--translit: the C library cannot transliterate into code page " +
                                      std::to_string(r.cp.number) + " (it needs the locale C.UTF-8)");
      return given;
    }
  }
  const char delimiter = delimiterOf(r.line);
  const CsvFormat format =
      delimiter != 0 ? csvWith(delimiter)
                            : importFormatOf(path, text.text(), [](std::span<const std::string_view> columns) {
                                return columns.size() > 1;
                              });
  CsvReader csv(text.text(), format);
  bool headerRead = false;
  while (csv.next()) {
    if (!headerRead) {
      for (const std::string_view name : csv.fields()) given.fields.push_back({trimBlanks(name), 1});
      headerRead = true;
      continue;
    }
    if (csv.blankRow()) continue;  // as the import passes over it
    if (csv.fields().size() != given.fields.size()) {
      given.refused = refusal(path + ":" + std::to_string(csv.line()), counted(static_cast<long>(csv.fields().size()), "value") +
                                                                         ", " + std::to_string(given.fields.size()) +
                                                                         " expected");
      return given;
    }
    for (size_t c = 0; c < given.fields.size(); ++c) {
      const size_t length = std::min<size_t>(
          storedLength(trimTrailingBlanks(csv.fields()[c]), r.cp, transliteration ? &*transliteration : nullptr), 9999);
      given.fields[c].width = std::max(given.fields[c].width, static_cast<int>(length));
    }
  }
  if (csv.fault() != CsvFault::kNone) {
    given.refused = refusal(path + ":" + std::to_string(csv.faultLine()),
                            "character " + std::to_string(csv.faultColumn()) + ": not CSV as RFC 4180 writes it");
  } else if (!headerRead) {
    given.refused = refusal(path, "no header row naming the fields");
  }
  if (given.refused) return given;
  if (r.line.has(kTruncateOption)) capWidths(path, given);
  return given;
}

// The name a new database's files get: the last part of the path in capitals, as the editor
// spells the names it opens.
std::string newDatabaseName(const std::string& name) {
  const size_t from = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
  return name.substr(0, from) + upperCasedLetters(name.substr(from));
}

// A name the editor could not open is refused before anything is read: an empty one (sales/
// would make the hidden files sales/.HDR...) or one with a "." in it.
std::optional<CommandOutcome> nameRefusal(const std::string& name) {
  if (!lastPathPart(name).empty() && !nameHasDot(name)) return std::nullopt;
  return refusal(name, "not a name the editor opens: a database's name is not empty and has no \".\"");
}

CommandOutcome createRefusal(const CommandRun& r, const std::string& name, const CreateResult& result,
                             const std::vector<GivenField>& given) {
  switch (result.refusal) {
    case CreateRefusal::FieldCount:
      return refusal(name, fieldCountRefused(std::to_string(given.size())));
    case CreateRefusal::Exists:
      return refusal(result.existing, "exists already; --create makes only new databases");
    case CreateRefusal::InUse:
      return inUse(r);
    case CreateRefusal::None:
      return {};
    default:
      return refusal(name, fieldRefused(result, given));
  }
}

// --like OLD: the fields of OLD, by their names as its header holds them, and its index's layout.
CommandOutcome createLike(const CommandRun& r) {
  if (auto refused = nameRefusal(r.name)) return *refused;
  const std::string oldName = withoutFileExtension(r.line.value(kLike).value_or(""));
  std::vector<NewField> fields;
  GivenFields given;
  IndexLayout layout = IndexLayout::Decimal;
  {
    Database old;
    Settled settled;  // a reader's: only what is pending, which the fields do not depend on
    if (auto refused = loadForCommand(CommandRun{r.line, r.cp, r.out, oldName, r.calls, settled}, old, true))
      return *refused;
    for (int i = 1; i <= old.fields.count; ++i) {
      const FieldDef& f = fieldAt(old.fields, i);
      fields.push_back({Text(trimTrailingBlanks(f.label)), f.width});
      given.fields.push_back({toUtf8(r.cp, fields.back().name), f.width});
    }
    layout = old.index.layout;
  }
  const std::string name = newDatabaseName(r.name);
  return createRefusal(r, name, createDatabase(name, fields, r.cp, r.calls, r.settled, layout), given.fields);
}

[[gnu::cold]] CommandOutcome runCreate(const CommandRun& r) {
  if (r.line.has(kLike)) return createLike(r);
  if (auto refused = nameRefusal(r.name)) return *refused;
  const GivenFields given = !r.line.has(kFieldsFrom) ? fieldsFromOperands(r) : fieldsFromFile(r);
  if (given.refused) return *given.refused;
  const std::string name = newDatabaseName(r.name);
  if (given.fields.empty() || given.fields.size() > static_cast<size_t>(kMaxFields))
    return createRefusal(r, name, {CreateRefusal::FieldCount}, given.fields);
  // Every field that cannot be made is named, as an import names every bad row.
  CommandOutcome refused{command_status::Refused, {}};
  std::vector<NewField> fields;
  for (size_t i = 0; i < given.fields.size(); ++i) {
    const FromUtf8Result bytes = fromUtf8(r.cp, given.fields[i].name);
    fields.push_back({bytes.bytes, given.fields[i].width});
    if (bytes.outcome != FromUtf8Outcome::kConverted) {
      refused.messages.push_back({name, fieldShown(given.fields, static_cast<int>(i) + 1) + ": character " +
                                            std::to_string(bytes.position) + " is not in code page " +
                                            std::to_string(r.cp.number)});
    } else if (const CreateResult fault = newFieldFault(fields, i, r.cp);
               fault.refusal != CreateRefusal::None) {
      refused.messages.push_back({name, fieldRefused(fault, given.fields)});
    }
  }
  if (!refused.messages.empty()) return refused;
  const CreateResult created = createDatabase(name, fields, r.cp, r.calls, r.settled);
  CommandOutcome outcome = createRefusal(r, name, created, given.fields);
  if (outcome.status == command_status::Success) outcome.messages = given.notes;
  if (created.afterCommit) outcome.messages.push_back(afterCommitWarning(*created.afterCommit));
  return outcome;
}

constexpr const CommandOption* kOptions[] = {&kFieldsFrom,     &kLike,          &kTruncateOption,
                                             &kDelimiterOption, &kTranslitOption, &kEncodingOption};

void checkCreateLine(const CommandLine& line) {
  if (line.has(kFieldsFrom) && line.has(kLike)) throw UsageError{"--fields-from and --like cannot be given together"};
  if (line.has(kFieldsFrom)) return;
  for (const CommandOption* o : kOptions)
    if (o != &kFieldsFrom && o != &kLike && line.has(*o))
      throw UsageError{"--" + std::string(o->name) + " goes with --create only after --fields-from"};
}

}  // namespace

extern const DataCommand kCreateCommand{
    {"create"},
    "      --create NAME FIELD:WIDTH...\n"
    "      --create NAME --fields-from FILE.csv [--truncate] [--delimiter=C] [--translit]\n"
    "               [--encoding=NAME]\n"
    "      --create NAME --like OLD\n"
    "                       make a new, empty database (--like: with the fields and\n"
    "                       the index layout of the database OLD)\n",
    kOptions,
    [](const CommandLine& line) {
      return !line.has(kFieldsFrom) && !line.has(kLike)
                 ? Operands{1, kAnyNumber, "missing FIELD:WIDTH after the database name", fieldOperandFault}
                 : Operands{0, 0, ""};
    },
    runCreate,
    checkCreateLine,
};

}  // namespace tablorix
