// --repair NAME: the index rebuilt from the data file, the old one kept as NAME.INX.BAK.
#include "control/commands/data_command.h"
#include "control/commands/rebuild_outcome.h"

namespace tablorix {

namespace {

CommandOutcome runRepair(const CommandRun& r) {
  const RebuildResult result = repairDatabase(r.name);
  if (auto refused = rebuildRefusal(r, result.refusal)) return *refused;
  r.out << r.name << ": index rebuilt: " << result.kept << " records, " << recordNumbersOf(result.layout);
  if (result.indexBackedUp) r.out << "; the old index is " << backupOf(r, ".INX");
  r.out << "\n";
  return {};
}

}  // namespace

extern const DataCommand kRepairCommand{
    "repair",
    "      --repair NAME    rebuild the index from the data file (old one kept as .BAK)\n",
    {},
    onlyTheName,
    nullptr,
    runRepair,
};

}  // namespace tablorix
