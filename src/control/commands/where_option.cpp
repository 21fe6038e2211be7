/*
 * Reads a command's --where expressions into a Selection and loads the database they apply to.
 * loadSelected fills its SelectedDatabase in order: the database, the selection read against its
 * fields, then the records.
 */
#include "control/commands/where_option.h"

#include "control/commands/command_load.h"
#include "control/common_options.h"
#include "dbfiles/database_open.h"
#include "rows/record_export.h"

namespace tablorix {

std::variant<Selection, CommandOutcome> selectionOf(const CommandRun& r, const FieldTable& fields) {
  auto made = Selection::of(exportedFieldNames(fields, r.cp), r.cp, r.line.values(kWhereOption),
                            r.line.has(kDecimalCommaOption));
  // The message names no file, as the fault lies in the command line.
  if (auto* fault = std::get_if<SelectionFault>(&made))
    return CommandOutcome{command_status::Usage, {{"", fault->text}}};
  return std::move(std::get<Selection>(made));
}

std::optional<CommandOutcome> loadSelected(const CommandRun& r, SelectedDatabase& s, bool readOnly) {
  if (auto refused = loadForCommand(r, s.db, readOnly)) return refused;
  // Before the data file is opened, so a faulty expression ends the command without it.
  auto where = selectionOf(r, s.db.fields);
  if (auto* refused = std::get_if<CommandOutcome>(&where)) return *refused;
  s.selection.emplace(std::move(std::get<Selection>(where)));
  openDataFile(s.db, true);
  s.records.emplace(s.db.fields, s.db.dataFile);
  // The rows a change cut short appended are no part of the database: the next writer takes
  // them back.
  s.records->keepTo(dataLengthAsItWas(r.settled.pending, s.records->bytes()));
  // An empty result means that s is filled and ready to read.
  return std::nullopt;
}

}  // namespace tablorix
