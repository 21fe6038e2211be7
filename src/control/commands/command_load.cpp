#include "control/commands/command_load.h"

#include "dbfiles/database_open.h"
#include "dbfiles/file_names.h"

namespace tablorix {

namespace {

std::string loadRefusalReason(LoadRefusal refusal, const FieldTable& fields) {
  switch (refusal) {
    case LoadRefusal::FieldCount:
      return fieldCountRefused(std::to_string(fields.count > kMaxFields ? kMaxFields + 1 : fields.count));
    case LoadRefusal::FieldWidth: {
      const BadWidth bad = *firstBadWidth(fields);
      return "field " + std::to_string(bad.field) + " has " + fieldWidthRefused(bad.width);
    }
    case LoadRefusal::NoEndMarker:
      return "the index has no end marker among its first 4000 entries (--check tells more, --repair rebuilds it)";
    case LoadRefusal::MissingIndex:
      return "missing (--repair makes it from the data file)";
    case LoadRefusal::UnfinishedRewrite:
      return "a rewrite or a pack of it was cut short (tablorix --repair, or opening the database to edit, finishes it)";
    case LoadRefusal::UnfinishedCreate:
      return "a --create of it was cut short (opening the database to edit removes its files)";
    case LoadRefusal::CreateUndone:
      return "a --create of it was cut short: the files it had made are removed";
    case LoadRefusal::InUse:
    case LoadRefusal::None:
      break;
  }
  return {};
}

// The file a refusal concerns: the index for what the index holds, else the header.
bool concernsTheIndex(LoadRefusal refusal) {
  return refusal == LoadRefusal::NoEndMarker || refusal == LoadRefusal::MissingIndex ||
         refusal == LoadRefusal::UnfinishedRewrite || refusal == LoadRefusal::UnfinishedCreate ||
         refusal == LoadRefusal::CreateUndone;
}

}  // namespace

CommandOutcome inUse(const CommandRun& r) { return refusal(r.name, "in use by another program (the editor or a command)"); }

std::optional<CommandOutcome> loadForCommand(const CommandRun& r, Database& db, bool readOnly) {
  LoadSteps steps;
  const LoadRefusal refused = loadDatabase(db, r.name, OpenOptions{r.calls, IndexLayout::Decimal, readOnly}, steps);
  if (refused == LoadRefusal::None) return std::nullopt;
  if (refused == LoadRefusal::InUse) return inUse(r);
  return refusal(concernsTheIndex(refused) ? db.indexFile.path : databaseFile(r.name, ".HDR", r.calls),
                 loadRefusalReason(refused, db.fields));
}

}  // namespace tablorix
