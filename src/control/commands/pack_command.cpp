// --pack NAME: the data file written anew with the live records alone, in index order and
// numbered in it, and an index naming them; the old files kept as numbered backups.
#include "control/commands/command_backups.h"
#include "control/commands/data_command.h"
#include "control/common_options.h"
#include "control/commands/rebuild_outcome.h"

namespace tablorix {

namespace {

[[gnu::cold]] CommandOutcome runPack(const CommandRun& r) {
  RebuildResult result = packDatabase(r.name, r.calls, r.settled);
  if (auto refused = rebuildRefusal(r, result)) return *refused;
  if (!result.changed) {
    r.out << r.name << ": nothing to pack: no deleted record, and the records stand in index order; no file written\n";
    return rebuildOutcome(r, result);
  }
  std::string line = r.name + ": packed: " + counted(result.entries, "record", "records") + ", in index order, " +
                     std::to_string(result.dropped) + " left out, " + recordNumbersOf(result.layout);
  if (result.dataBackup.empty()) line += "; the data file needed no change";
  CommandOutcome outcome = rebuildOutcome(r, result);
  fileBackups(r, {&result.indexBackup, &result.dataBackup}, outcome.messages);
  writeResultLine(r, line + backupsText(result) + "\n", outcome);
  return outcome;
}

constexpr const CommandOption* kOptions[] = {&kBackupOption, &kSuffixOption};

}  // namespace

extern const DataCommand kPackCommand{
    {"pack"},
    "      --pack NAME [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       the same, and write the data file anew with the live\n"
    "                       records alone, in index order\n",
    kOptions,
    onlyTheName,
    runPack,
    checkBackupLine,
};

}  // namespace tablorix
