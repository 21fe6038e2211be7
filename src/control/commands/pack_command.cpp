// --pack NAME: as --repair, and the data file written anew without its deleted records; the old
// files kept as NAME.DTA.BAK and NAME.INX.BAK.
#include "control/commands/data_command.h"
#include "control/commands/rebuild_outcome.h"

namespace tablorix {

namespace {

CommandOutcome runPack(const CommandRun& r) {
  const RebuildResult result = packDatabase(r.name);
  if (auto refused = rebuildRefusal(r, result.refusal)) return *refused;
  r.out << r.name << ": packed: " << result.kept << " records, " << result.dropped << " left out, "
        << recordNumbersOf(result.layout) << "; the old data file is " << backupOf(r, ".DTA");
  if (result.indexBackedUp) r.out << " and the old index " << backupOf(r, ".INX");
  r.out << "\n";
  return {};
}

}  // namespace

extern const DataCommand kPackCommand{
    "pack",
    "      --pack NAME      the same, and drop the deleted records from the data file\n",
    {},
    onlyTheName,
    nullptr,
    runPack,
};

}  // namespace tablorix
