// --restructure NAME FIELD:WIDTH[=OLD]... [--drop] [--truncate]: the database laid out anew, its
// three files changed in one change, the old ones kept as numbered backups.
#include <string>
#include <variant>
#include <vector>

#include "common/utf8.h"
#include "control/commands/command_backups.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/new_fields.h"
#include "control/commands/record_writes.h"
#include "control/common_options.h"
#include "dbfiles/file_ops.h"
#include "rows/record_restructure.h"

namespace tablorix {

namespace {

// Kept in this file, unlike the options taken from common_options.h; runRestructure hands its
// presence to laidOutFields.
const CommandOption kDrop{"drop"};


// Every message of a refusal, with the database named where a message names no file.
CommandOutcome refusedWith(const CommandRun& r, const std::vector<std::string>& faults) {
  CommandOutcome outcome{command_status::Refused, {}};
  for (const std::string& f : faults) outcome.messages.push_back({r.name, f});
  return outcome;
}

// Checks everything that can refuse the new layout before BegunChange is made: the index, the
// field operands, the field rules, then the values of the records. Then the records are laid out
// block by block, and the new index goes in with the commit.
[[gnu::cold]] CommandOutcome runRestructure(const CommandRun& r) {
  Database db;
  if (auto refused = loadForCommand(r, db, false)) return *refused;
  openDataFile(db, true);
  DataRecords records(db.fields, db.dataFile);  // read a block at a time, as the new data file is written
  // Weighed for a change, so findings may refuse the command here; its warnings are held back
  // until the outcome is made.
  IndexFindings findings = weighIndex(r, db, records, IndexUse::Change);
  if (findings.refused) return *findings.refused;
  // The first operand is the database name; the rest are the field operands.
  const std::vector<std::string> operands(r.line.operands.begin() + 1, r.line.operands.end());
  auto laidOut = laidOutFields(db.fields, r.cp, operands, r.line.has(kDrop));
  if (auto* faults = std::get_if<std::vector<std::string>>(&laidOut)) return refusedWith(r, *faults);
  // A reference into laidOut, which therefore has to outlive the Relayout made from it.
  const std::vector<LaidOutField>& layout = std::get<std::vector<LaidOutField>>(laidOut);
  std::vector<NewField> fields;
  // Filled in step with fields, so that a position checkNewFields reports finds the same field
  // here, its name in UTF-8 for the message.
  std::vector<GivenField> given;
  for (const LaidOutField& f : layout) {
    fields.push_back(f.field);
    given.push_back({toUtf8(r.cp, f.field.name), f.field.width});
  }
  const CreateResult checked = checkNewFields(fields, r.cp);
  // The number of fields is answered apart, because fieldRefused has words for a width or a name
  // and gives an empty text for other refusals.
  if (checked.refusal == CreateRefusal::FieldCount)
    return refusal(r.name, fieldCountRefused(std::to_string(fields.size())));
  if (checked.refusal != CreateRefusal::None) return refusal(r.name, fieldRefused(checked, given));
  // Reads the records once before any writing, so that a value too long for its new field stops
  // the command with the old files as they were.
  const RefusedValues refused = refusedValues(db.fields, records, r.cp, layout, r.line.has(kTruncateOption));
  if (refused.count > 0) {
    CommandOutcome outcome{command_status::Refused, {}};
    for (const RefusedValue& v : refused.first) outcome.messages.push_back({r.name, v.text});
    // Only the first refused values carry a text. With 25 counted and 20 held, rest is 5 and the
    // last message opens with "5 more values not shown; "; with none left over it opens with
    // "nothing was changed".
    const int rest = refused.count - static_cast<int>(refused.first.size());
    outcome.messages.push_back({r.name, (rest > 0 ? counted(rest, "more value") + " not shown; " : std::string()) +
                                            "nothing was changed (--truncate cuts the values too long)"});
    return outcome;
  }
  Relayout relayout(db.fields, layout);
  DatabaseChange change;
  change.header = relayout.header();
  change.data = std::string_view();  // written a block at a time
  change.index = std::string_view();  // given at the commit, once every record is laid out
  change.wholeIndex = true;  // its entries are of another length: none of the old file stays after them
  change.keepIndexBackup = true;
  BegunChange begun(db, change);
  for (std::string_view block = relayout.nextBlock(records); !block.empty(); block = relayout.nextBlock(records))
    begun.writeData(block);
  // Asked for after the loop, when the last record has been laid out.
  ChangeMade made = begun.commit(relayout.index(db.index));
  std::string done = counted(relayout.fields().count, "field") + ", records of " +
                     std::to_string(relayout.fields().recordLength) + " characters";
  // Read after the blocks are through, as the cutting is done while they are laid out.
  if (relayout.cut() > 0) done += "; " + counted(relayout.cut(), "value") + " cut to fit";
  // The warnings from weighing the old index stand ahead of the messages about the commit and its
  // backups.
  return warnedFirst(std::move(findings.warnings), madeOutcome(r, std::move(made), done));
}

void checkRestructureLine(const CommandLine& line) { checkBackupLine(line); }

constexpr const CommandOption* kOptions[] = {&kDrop, &kTruncateOption, &kBackupOption, &kSuffixOption};

}  // namespace

extern const DataCommand kRestructureCommand{
    {"restructure"},
    "      --restructure NAME FIELD:WIDTH[=OLD]... [--drop] [--truncate]\n"
    "               [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       lay the database out anew with these fields, in this\n"
    "                       order, each taking the values of the old field of its\n"
    "                       name or of OLD; the index's order, deleted entries and\n"
    "                       record numbers kept; the old files kept as .~N~\n",
    kOptions,
    [](const CommandLine&) {
      return Operands{1, kAnyNumber, "missing FIELD:WIDTH after the database name", laidOutFieldFault};
    },
    runRestructure,
    checkRestructureLine,
};

}  // namespace tablorix
