#include "control/commands/rebuild_outcome.h"

#include "control/commands/command_load.h"
#include "dbfiles/file_names.h"

namespace tablorix {

std::optional<CommandOutcome> rebuildRefusal(const CommandRun& r, const RebuildResult& result) {
  const std::string header = databaseFile(r.name, ".HDR", r.calls);
  if (result.unfinished)
    return CommandOutcome{command_status::Failed,
                          {{result.unfinished->file, failureReason(*result.unfinished)},
                           {r.name, "the new files are complete: tablorix --repair " + r.name +
                                        ", or opening the database in the editor, puts them in place"}}};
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
                     std::to_string(result.records) + " records for the index to name; it names at most " +
                         std::to_string(kIndexLoadLimit - 1) + ", so nothing was written");
  }
  return std::nullopt;
}

std::string finishedFirstText(const CommandRun& r, const RebuildResult& result) {
  return result.finishedFirst ? r.name + ": a rewrite or rebuild cut short was finished first\n" : "";
}

std::string counted(long n, const char* one, const char* more) { return std::to_string(n) + " " + (n == 1 ? one : more); }

std::string entriesText(const RebuildResult& result) {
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
  return result.indexBackup.empty() ? "" : "; the old index is " + result.indexBackup;
}

}  // namespace tablorix
