// --sort NAME KEY... [--decimal-comma]: the index put in the order of the keys, which is the
// order the editor browses in; the old index kept.
#include <optional>
#include <string>
#include <vector>

#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_sort.h"
#include "rows/record_export.h"
#include "rows/record_import.h"

namespace tablorix {

namespace {

// The field a name gives, as a header row names it; 0 for none.
int fieldNamed(const std::vector<Text>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (namesField(names[i], name)) return static_cast<int>(i) + 1;
  return 0;
}

// FIELD, FIELD:num or FIELD:date, each with :desc if wanted (in either order, in any case). A
// field whose own name ends in such a suffix is taken by that name first.
std::optional<SortKey> sortKeyOf(const std::vector<Text>& names, std::string_view given) {
  SortKey key;
  for (std::string_view rest = given;;) {
    if ((key.field = fieldNamed(names, rest)) != 0) return key;
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view suffix = rest.substr(colon + 1);
    bool* flag = equalIgnoringCase(suffix, "num")    ? &key.numeric
                 : equalIgnoringCase(suffix, "date") ? &key.date
                 : equalIgnoringCase(suffix, "desc") ? &key.descending
                                                     : nullptr;
    if (flag == nullptr || *flag) return std::nullopt;
    *flag = true;
    if (key.numeric && key.date) return std::nullopt;
    rest = rest.substr(0, colon);
  }
}

std::string namesList(const std::vector<Text>& names) {
  std::string list;
  for (const Text& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

CommandOutcome runSort(const CommandRun& r) {
  Database db;
  if (auto refused = loadForCommand(r, db, false)) return *refused;
  const std::vector<Text> names = exportedFieldNames(db.fields, r.cp);
  std::vector<SortKey> keys;
  for (size_t i = 1; i < r.line.operands.size(); ++i) {
    const std::string& given = r.line.operands[i];
    const std::optional<SortKey> key = sortKeyOf(names, given);
    if (!key)
      return refusal(r.name, "\"" + given + "\" is no key: a KEY is the name of a field (" + namesList(names) +
                                 "), with :num or :date, :desc, or both after it");
    keys.push_back(*key);
    keys.back().decimalComma = r.line.has(kDecimalCommaOption);
  }
  openDataFile(db, r.name, true);
  DataRecords records(db.fields, db.dataFile);
  SortResult result = sortIndex(db, records, r.cp, keys);
  CommandOutcome outcome;
  fileBackups(r, {&result.backup}, outcome.messages);
  std::string said = std::to_string(result.sorted) + " entries in order";
  if (result.atTheEnd > 0) said += ", " + std::to_string(result.atTheEnd) + " deleted or without a record after them";
  said += !result.changed        ? "; they were in that order already, and nothing was written"
          : result.backup.empty() ? "; no backup of the old index kept"
                                  : "; the old index is " + result.backup;
  outcome.summary = {r.name, said};
  return outcome;
}

constexpr const CommandOption* kOptions[] = {&kDecimalCommaOption, &kBackupOption, &kSuffixOption};

}  // namespace

extern const DataCommand kSortCommand{
    {"sort"},
    "      --sort NAME KEY... [--decimal-comma] [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       put the index in the order of the fields named (FIELD,\n"
    "                       FIELD:num, FIELD:date, FIELD:desc), the order the editor\n"
    "                       browses in; the old index kept as .INX.~N~\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, kAnyNumber, "missing KEY (a field's name) after the database name"}; },
    runSort,
    checkBackupLine,
};

}  // namespace tablorix
