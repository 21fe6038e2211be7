// --info[=text|json] NAME [--where=EXPR]...: what the database is made of, for people or for
// scripts.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/utf8.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/where_option.h"
#include "dbfiles/database_info.h"
#include "rows/record_changes.h"
#include "rows/json.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

std::string layoutName(IndexLayout layout) { return layout == IndexLayout::Decimal ? "decimal" : "binary"; }

// The width is measured with utf8Length, not size(), because a letter outside ASCII takes several
// bytes in UTF-8 and would otherwise push the next column out of line. Longer text is kept whole,
// not cut.
std::string padded(std::string text, size_t width) {
  const size_t length = utf8Length(text);
  if (length < width) text.append(width - length, ' ');
  return text;
}

// 12 in a width of 7 gets five blanks before it. The sizes are compared before the subtraction
// because size_t is unsigned: a number wider than its column would wrap round to a huge count of
// blanks.
std::string rightAligned(long n, size_t width) {
  std::string text = std::to_string(n);
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string fileText(const FileSize& f) {
  return f.path + (f.present ? " " + counted(f.bytes, "byte") : " missing");
}

std::string percent(double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%"; }

// The code page read in, and the one the letters look most like.
std::string codePageText(int read, const CodePageGuess& guess) {
  const std::string readAs = "read as " + std::to_string(read);
  // With nothing counted there are no shares to compare, so this returns before fits.front() is
  // touched.
  if (guess.counted == 0) return readAs + "; no byte above 127 in a word to tell another by";
  const std::string of = " of " + counted(guess.counted, "byte") +
                         " above 127 in words";
  // A tie goes to the code page in use: if it fits 0.9 and the front entry also 0.9, it is told as
  // the best even where best() names another.
  if (guess.best() == read || guess.fits.front().fit <= guess.fitOf(read))
    return readAs + ", whose letters fit them best (" + percent(guess.fitOf(read)) + of + ")";
  return readAs + "; they look most like code page " + std::to_string(guess.best()) + " (" +
         percent(guess.fits.front().fit) + of + " read as its letters, " + percent(guess.fitOf(read)) + " as " +
         std::to_string(read) + "'s)";
}

// The live records every --where takes, when the line has any.
using Selected = std::optional<int>;

// The whole description, written at once.
void writeText(const CommandRun& r, const DatabaseInfo& info, Selected selected) {
  std::string text;
  const auto line = [&](const char* label, const std::string& value) { text += padded(label, 14) + value + "\n"; };
  line("database:", r.name);
  if (info.fields) {
    const FieldTable& f = *info.fields;
    line("fields:", std::to_string(f.count) + ", records of " + std::to_string(f.recordLength) +
                        " characters (the fields and one more)");
    // The headings "  WIDTH" and "  START" are seven characters each, the width given to
    // rightAligned below, so the figures end under the last letter of their heading.
    text += "  " + padded("NAME", 12) + "  WIDTH  START\n";
    const std::vector<Text> names = exportedFieldNames(f, r.cp);
    // fieldAt counts fields from 1 while the vector of names counts from 0, hence i - 1 for the
    // name only.
    for (int i = 1; i <= f.count; ++i)
      text += "  " + padded(names[static_cast<size_t>(i - 1)], 12) + rightAligned(fieldAt(f, i).width, 7) +
              rightAligned(fieldAt(f, i).start, 7) + "\n";
  } else {
    line("fields:", "not read (--check tells why)");
  }
  line("index:", info.layout ? layoutName(*info.layout) + " record numbers, entries of " +
                                   std::to_string(info.entryLength) + " characters"
                             : "no entry to tell its layout by");
  const CheckReport& c = info.check;
  // The three counts mean something only once the index was read; otherwise the line says so
  // instead of showing zeros.
  line("entries:", c.indexRead ? std::to_string(c.entries) + ", " + std::to_string(c.live) + " live and " +
                                     std::to_string(c.deleted) + " deleted"
                               : "not read (--check tells why)");
  line("data records:", info.fields ? std::to_string(info.dataRecords) : "unknown");
  // Tests whether there is a count, not its value: a --where that takes no record still prints "0
  // of the live records", and only a line without --where leaves this out.
  if (selected) line("selected:", std::to_string(*selected) + " of the live records (--where)");
  line("files:", fileText(info.header) + ", " + fileText(info.index) + ", " + fileText(info.data));
  line("code page:", codePageText(r.cp.number, info.codePageGuess));
  const size_t problems = c.findings.size();
  line("check:", problems == 0 ? "passes"
                               : counted(static_cast<long>(problems), "problem") +
                                     " (--check tells them)");
  r.out << text;
}

// JSON texts for the values that may be unknown.
std::string number(bool known, long n) { return known ? std::to_string(n) : "null"; }
// The callers add no quotes of their own around the result: they put it straight in as a JSON
// value.
std::string jsonString(std::string_view text) {
  Text out;
  appendJsonString(out, text);
  return out;
}
// A missing file has null for its bytes, which tells it from an empty one with 0. Its path is
// given either way.
std::string fileJson(const FileSize& f) {
  return "{\"path\":" + jsonString(f.path) + ",\"bytes\":" + number(f.present, f.bytes) + "}";
}

// The keys stay the same whatever could be read, with null for the unknown values, so a script can
// look each one up without testing for it first. The exception is "selected", present only with
// --where. A count that is known to be 0 is written as 0.
void writeJson(const CommandRun& r, const DatabaseInfo& info, Selected selected) {
  std::string json = "{\"database\":" + jsonString(r.name) + ",\"fields\":";
  if (info.fields) {
    const std::vector<Text> names = exportedFieldNames(*info.fields, r.cp);
    json += "[";
    for (int i = 1; i <= info.fields->count; ++i) {
      const FieldDef& f = fieldAt(*info.fields, i);
      // The conditional gives a plain character pointer, and two of those cannot be added, so the
      // literal after it is made a std::string first.
      json += (i > 1 ? "," : "") + std::string("{\"name\":") + jsonString(names[static_cast<size_t>(i - 1)]) +
              ",\"width\":" + std::to_string(f.width) + ",\"start\":" + std::to_string(f.start) + "}";
    }
    json += "],\"recordLength\":" + std::to_string(info.fields->recordLength);
  } else {
    json += "null,\"recordLength\":null";
  }
  json += ",\"index\":{\"layout\":" + (info.layout ? jsonString(layoutName(*info.layout)) : "null") +
          ",\"entryLength\":" + number(info.layout.has_value(), info.entryLength) + "}";
  const CheckReport& c = info.check;
  json += ",\"entries\":{\"all\":" + number(c.indexRead, c.entries) + ",\"live\":" + number(c.indexRead, c.live) +
          ",\"deleted\":" + number(c.indexRead, c.deleted) + "}";
  json += ",\"dataRecords\":" + number(info.fields.has_value(), info.dataRecords);
  if (selected) json += ",\"selected\":" + std::to_string(*selected);
  json += ",\"files\":{\"header\":" + fileJson(info.header) + ",\"index\":" + fileJson(info.index) +
          ",\"data\":" + fileJson(info.data) + "}";
  // The code page read as when its letters fit as well as the best's.
  const CodePageGuess& g = info.codePageGuess;
  // 0 stands for no guess and is written as null below; counted is tested first so that
  // fits.front() is read only when something was counted. A page in use that fits 0.7 against 0.9
  // at the front gives best().
  const int guessed = g.counted == 0 ? 0 : g.fitOf(r.cp.number) >= g.fits.front().fit ? r.cp.number : g.best();
  json += ",\"codePage\":" + std::to_string(r.cp.number) + ",\"codePageGuess\":" + number(guessed != 0, guessed);
  json += ",\"check\":{\"passes\":" + std::string(c.findings.empty() ? "true" : "false") +
          ",\"problems\":" + std::to_string(c.findings.size()) + "}}\n";
  r.out << json;
}

// Plain --info has no value and so counts as text, as does any value but "json", in capitals or
// not.
bool asJson(const CommandLine& line) {
  const std::optional<std::string> format = line.value(line.command->option);
  return format && equalIgnoringCase(*format, "json");
}

// An empty result means the format is accepted.
std::string formatFault(const std::string& value) {
  return equalIgnoringCase(value, "json") || equalIgnoringCase(value, "text") ? "" : "not an info format (text, json)";
}

// The count of the live records the selection takes, or why the records cannot be read.
std::variant<Selected, CommandOutcome> selectedCount(const CommandRun& r) {
  // Without --where nothing is loaded here, so a database that would be refused on loading can
  // still be described, with its unread parts told as such. The empty optional means not asked
  // for, as distinct from a count of 0.
  if (!r.line.has(kWhereOption)) return Selected{};
  SelectedDatabase s;
  if (auto refused = loadSelected(r, s, true)) return *refused;
  // Only the size outlives this call: the database, its records and the selection are let go on
  // return, before runInfo has the files described.
  return Selected{static_cast<int>(selectedPositions(s.db, *s.records, *s.selection).size())};
}

// The selection is counted first and the database described after it, and both can end the command
// before a byte goes to r.out, so a refusal never follows half a description. A check that fails
// is part of what is described: it changes the words of the summary, while the outcome's status
// keeps its default.
[[gnu::cold]] CommandOutcome runInfo(const CommandRun& r) {
  const auto selected = selectedCount(r);
  if (auto* refused = std::get_if<CommandOutcome>(&selected)) return *refused;
  const DatabaseInfo info = describeDatabase(r.name, r.cp, r.calls);
  if (info.inUse) return inUse(r);
  if (asJson(r.line)) {
    // std::get finds its alternative here, since the other one, a refusal, has already returned.
    writeJson(r, info, std::get<Selected>(selected));
  } else {
    writeText(r, info, std::get<Selected>(selected));
  }
  CommandOutcome outcome;
  outcome.summary = {r.name, std::string("described; the check ") + (info.check.findings.empty() ? "passes" : "fails")};
  return outcome;
}

constexpr const CommandOption* kOptions[] = {&kWhereOption, &kDecimalCommaOption};

}  // namespace

// A const at namespace scope is local to its source file unless declared extern, and other files
// could not link to it.
extern const DataCommand kInfoCommand{
    {"info", OptionValue::Optional, 0, formatFault},
    "      --info[=text|json] NAME [--where=EXPR]... [--decimal-comma]\n"
    "                       describe the database: its fields, the index's layout,\n"
    "                       the counts of entries and records (with --where, of the\n"
    "                       live records it takes too), the files' sizes, whether\n"
    "                       --check passes and the code page its letters look like\n",
    kOptions,
    onlyTheName,
    runInfo,
};

}  // namespace tablorix
