/*
 * Turns the result of an index rebuild into what the user sees: a refusal, or an outcome with its
 * warnings and the pieces of the result line. A command asks rebuildRefusal first and goes on when
 * that holds nothing. It then takes rebuildOutcome, has the backups filed and builds its line,
 * which writeResultLine prints, adding to the same outcome if the printing fails.
 */
#include "control/commands/rebuild_outcome.h"

#include "control/commands/command_load.h"
#include "dbfiles/file_names.h"

namespace tablorix {

std::optional<CommandOutcome> rebuildRefusal(const CommandRun& r, const RebuildResult& result) {
  // Faults of the field layout are told against the header file, too many records against the data
  // file.
  const std::string header = databaseFile(r.name, ".HDR", r.calls);
  switch (result.refusal) {
    case RebuildRefusal::None:
      break;
    case RebuildRefusal::InUse:
      return inUse(r);
    case RebuildRefusal::FieldCount:
      return refusal(header, "the header needs " + allowedFieldCounts() + " fields before the index can be rebuilt");
    case RebuildRefusal::FieldWidth:
      return refusal(header, "a field width outside " + allowedFieldWidths() + "; the index cannot be rebuilt");
    case RebuildRefusal::TooManyRecords:
      return refusal(databaseFile(r.name, ".DTA", r.calls),
                     counted(result.records, "record") + " for the index to name; it names at most " +
                         std::to_string(kIndexLoadLimit - 1) + ", so nothing was written");
  }
  return std::nullopt;
}

CommandOutcome rebuildOutcome(const CommandRun& r, const RebuildResult& result) {
  CommandOutcome outcome{command_status::Success, {}};
  // The rebuild stands by now, so the status stays Success and the failure is told beside it.
  if (result.afterCommit) outcome.messages.push_back(afterCommitWarning(*result.afterCommit));
  return outcome;
}


std::string entriesText(const RebuildResult& result) {
  // The deleted entries are what the live ones leave: 7 entries with 5 live give 2 deleted.
  return counted(result.entries, "entry", "entries") + " (" + std::to_string(result.live) + " live, " +
         std::to_string(result.entries - result.live) + " deleted)";
}

std::string recordNumbersOf(IndexLayout layout) {
  return layout == IndexLayout::Decimal ? "decimal record numbers" : "binary record numbers";
}

std::string backupsText(const RebuildResult& result) {
  if (!result.dataBackup.empty())
    return "; the old data file is " + result.dataBackup +
           (result.indexBackup.empty() ? "" : " and the old index " + result.indexBackup);
  // With neither backup made the text is empty, and the result line ends without naming a file.
  return result.indexBackup.empty() ? "" : "; the old index is " + result.indexBackup;
}

void writeResultLine(const CommandRun& r, const std::string& line, CommandOutcome& outcome) {
  try {
    r.out << line;
  } catch (const Failure& f) {
    outcome.messages.push_back({f.file, failureReason(f) + "; the change is made all the same"});
  }
}

}  // namespace tablorix
