// --repair NAME: the index mended against the data file, its entries in their order, every record
// named by one entry; the old index kept as a numbered backup (NAME.INX.~1~, ...).
#include "control/commands/data_command.h"
#include "control/commands/rebuild_outcome.h"

namespace tablorix {

namespace {

CommandOutcome runRepair(const CommandRun& r) {
  const RebuildResult result = repairDatabase(r.name);
  if (auto refused = rebuildRefusal(r, result)) return *refused;
  r.out << finishedFirstText(r, result);
  if (!result.changed) {
    r.out << r.name << ": nothing to repair: every record has one entry, which agrees with it; no file written\n";
    return {};
  }
  r.out << r.name << ": index " << (result.indexMissing ? "made" : "repaired") << ": " << result.entries
        << " entries (" << result.live << " live, " << result.entries - result.live << " deleted), "
        << recordNumbersOf(result.layout);
  if (!result.indexMissing) {
    r.out << "; of the old entries " << result.kept << " kept in their order";
    if (result.mended > 0) r.out << " (" << result.mended << " of them mended to agree with their records)";
    if (result.leftOut > 0) r.out << ", " << result.leftOut << " left out, naming no record to keep";
  }
  if (result.added > 0) r.out << "; " << result.added << " added for records no entry named";
  if (result.paddedBytes > 0)
    r.out << "; the last record, cut short, padded with " << result.paddedBytes << " bytes of code 0";
  r.out << backupsText(result) << "\n";
  return {};
}

}  // namespace

extern const DataCommand kRepairCommand{
    "repair",
    "      --repair NAME    mend the index against the data file, keeping its order\n"
    "                       (the old one kept as NAME.INX.~1~, ...)\n",
    {},
    onlyTheName,
    nullptr,
    runRepair,
};

}  // namespace tablorix
