// --duplicates NAME KEY... [-o FILE]: the live records that are the same under the keys, group
// by group, as CSV rows on standard output or in FILE; the database is not written.
#include <string>
#include <variant>
#include <vector>

#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/key_operands.h"
#include "control/commands/results_output.h"
#include "control/common_options.h"
#include "dbfiles/database_open.h"
#include "dbfiles/index_audit.h"
#include "rows/csv.h"
#include "rows/duplicate_records.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

[[gnu::cold]] CommandOutcome runDuplicates(const CommandRun& r) {
  KeyedDatabase k;
  if (auto refused = loadKeyed(r, k, true)) return *refused;
  Database& db = k.db;
  openDataFile(db, true);
  DataRecords records(db.fields, db.dataFile);
  records.keepTo(dataLengthAsItWas(r.settled.pending, records.bytes()));  // a pending change's rows are none
  IndexFindings findings = weighIndex(r, db, records, IndexUse::List);
  if (findings.refused) return *findings.refused;
  const auto groups = duplicateGroups(db, records, r.cp, k.keys);
  // Cold as the command's run is (data_command.h): called through a std::function, not by it.
  return warnedFirst(std::move(findings.warnings), writeResults(r, db, [&](TextOutput& out) __attribute__((cold)) {
    // The rows as the export writes them with --with-numbers, each after its group's number.
    ExportOptions options;
    options.withNumbers = true;
    RowsWriter rows(db.fields, r.cp, options, out, "group" + std::string(1, kCsv.delimiter));
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::string group = std::to_string(g + 1) + kCsv.delimiter;
      for (const GroupedRecord& member : groups[g]) rows.add(records.at(member.number), member.number, false, group);
    }
    const auto grouped = static_cast<size_t>(rows.end());
    CommandOutcome outcome;
    outcome.summary = {r.name, counted(groups.size(), "group") + " of the same keys, " + counted(grouped, "record") +
                                   " in them"};
    return outcome;
  }));
}

constexpr const CommandOption* kOptions[] = {&kOutputOption};

}  // namespace

extern const DataCommand kDuplicatesCommand{
    {"duplicates"},
    "      --duplicates NAME KEY... [-o FILE]\n"
    "                       list the live records that are the same under the keys\n"
    "                       (as --sort takes them, case, accents and blanks at either\n"
    "                       end aside) as CSV: columns group and record, then the fields;\n"
    "                       -o, --output=FILE as for --export\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, kAnyNumber, "missing KEY (a field's name) after the database name"}; },
    runDuplicates,
};

}  // namespace tablorix
