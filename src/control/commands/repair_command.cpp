// --repair NAME: the index mended against the data file, its entries in their order, every record
// named by one entry; the old index kept as a numbered backup (NAME.INX.~1~, ...).
#include "control/commands/command_backups.h"
#include "control/commands/data_command.h"
#include "control/common_options.h"
#include "control/commands/rebuild_outcome.h"

namespace tablorix {

namespace {

// What became of the old index: its entries, and what followed the last of them.
std::string mendsText(const RebuildResult& result) {
  // Without an old index there are no old entries or end marker to tell of.
  if (result.indexMissing) return "";
  std::string text = "; of the old entries " + std::to_string(result.kept) + " kept in their order";
  // The mended entries are a part of those kept, not added to them: 9 kept with 2 mended reads "9
  // kept in their order (2 of them mended to agree with their records)".
  if (result.mended > 0)
    text += " (" + std::to_string(result.mended) + " of them mended to agree with " +
            (result.mended == 1 ? "its record)" : "their records)");
  if (result.leftOut > 0) text += ", " + std::to_string(result.leftOut) + " left out, naming no record to keep";
  if (result.added > 0)
    text += "; " + std::to_string(result.added) + " added for " + (result.added == 1 ? "a record" : "records") +
            " no entry named";
  // A sound tail adds nothing and falls out to the plain return; the other cases each add one
  // clause.
  switch (result.tail) {
    case IndexTail::NoEndMarker:
      return text + "; the end marker made anew";
    case IndexTail::MarkerCutShort:
      return text + "; the end marker, cut short, completed";
    case IndexTail::BytesAfter:
      return text + "; " + counted(result.tailBytes, "byte", "bytes") + " after the end marker left out";
    case IndexTail::Sound:
      break;
  }
  return text;
}

// Has the rebuild done first and words its result afterwards: refused, nothing to do, or repaired.
// The last two share rebuildOutcome, so a warning from the rebuild is told even when the index
// needed no change.
[[gnu::cold]] CommandOutcome runRepair(const CommandRun& r) {
  RebuildResult result = repairDatabase(r.name, r.calls, r.settled);
  if (auto refused = rebuildRefusal(r, result)) return *refused;
  if (!result.changed) {
    // Written straight to the output: no change was made, so a failing write needs no word that
    // the change stands.
    r.out << r.name << ": nothing to repair: every record has one entry, which agrees with it; no file written\n";
    return rebuildOutcome(r, result);
  }
  std::string line = r.name + (result.indexMissing ? ": index made from the data file: " : ": repaired: ") +
                     entriesText(result) + ", " + recordNumbersOf(result.layout) + mendsText(result);
  // The padding touches the data file, not the index, and so is told apart from the mends.
  if (result.paddedBytes > 0)
    line += "; the last record, cut short, padded with " + counted(result.paddedBytes, "byte", "bytes") + " of code 0";
  CommandOutcome outcome = rebuildOutcome(r, result);
  // Must come before backupsText, which reads the two names this call is given pointers to.
  fileBackups(r, {&result.indexBackup, &result.dataBackup}, outcome.messages);
  writeResultLine(r, line + backupsText(result) + "\n", outcome);
  return outcome;
}

constexpr const CommandOption* kOptions[] = {&kBackupOption, &kSuffixOption};

}  // namespace

// A const at namespace scope is local to its file unless declared extern; the word lets other
// files link to the command.
extern const DataCommand kRepairCommand{
    {"repair"},
    "      --repair NAME [--backup[=CONTROL]] [--suffix=SUFFIX]\n"
    "                       mend the index against the data file, keeping its order\n"
    "                       (the old one kept as NAME.INX.~1~, ...; --backup=simple\n"
    "                       as NAME.INX~, existing, none; VERSION_CONTROL as well)\n",
    kOptions,
    onlyTheName,
    runRepair,
    checkBackupLine,
};

}  // namespace tablorix
