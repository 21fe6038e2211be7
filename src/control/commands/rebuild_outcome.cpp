#include "control/commands/rebuild_outcome.h"

#include "control/commands/command_load.h"
#include "dbfiles/file_names.h"

namespace tablorix {

std::optional<CommandOutcome> rebuildRefusal(const CommandRun& r, RebuildRefusal refused) {
  const std::string header = databaseFile(r.name, ".HDR");
  switch (refused) {
    case RebuildRefusal::None:
      break;
    case RebuildRefusal::InUse:
      return inUse(r);
    case RebuildRefusal::FieldCount:
      return refusal(header, "the header needs " + allowedFieldCounts() + " fields before the index can be rebuilt");
    case RebuildRefusal::FieldWidth:
      return refusal(header, "a field width outside " + allowedFieldWidths() + "; the index cannot be rebuilt");
    case RebuildRefusal::TooManyRecords:
      return refusal(databaseFile(r.name, ".DTA"),
                     "more than " + std::to_string(kIndexLoadLimit - 1) + " records to keep; an index holds no more");
  }
  return std::nullopt;
}

std::string recordNumbersOf(IndexLayout layout) {
  return layout == IndexLayout::Decimal ? "decimal record numbers" : "binary record numbers";
}

std::string backupOf(const CommandRun& r, const char* extension) { return backupFilePath(databaseFile(r.name, extension)); }

}  // namespace tablorix
