/*
 * Loads a database for a data command and turns a refused load into the CommandOutcome the user
 * sees. loadForCommand splits the refusals in two: a database in use goes to inUse, which names
 * the holders and any wait, and the others get a reason and the file it concerns.
 */
#include "control/commands/command_load.h"

#include "control/commands/data_commands.h"
#include "control/common_options.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/lock_holders.h"

namespace tablorix {

namespace {

std::string loadRefusalReason(LoadRefusal refusal, const FieldTable& fields) {
  switch (refusal) {
    case LoadRefusal::FieldCount:
      // A count over the limit is told as kMaxFields + 1, however large it is.
      return fieldCountRefused(std::to_string(fields.count > kMaxFields ? kMaxFields + 1 : fields.count));
    case LoadRefusal::FieldWidth: {
      // Dereferenced without a test, so this relies on FieldWidth being given only when fields
      // holds a bad width.
      const BadWidth bad = *firstBadWidth(fields);
      return "field " + std::to_string(bad.field) + " has " + fieldWidthRefused(bad.width);
    }
    case LoadRefusal::NoEndMarker:
      return "the index has no end marker among its first 4000 entries (--check tells more, --repair rebuilds it)";
    case LoadRefusal::MissingIndex:
      return "missing (--repair makes it from the data file)";
    case LoadRefusal::UnfinishedRewrite:
      return "a change to it was cut short after its commit point (opening the database to edit, or any command "
             "that changes it, finishes it)";
    case LoadRefusal::UnfinishedEditing:
      return "an editing session was cut short before it rewrote the index (opening the database to edit, or any "
             "command that changes it, takes into the index the records the session wrote)";
    case LoadRefusal::UnfinishedCreate:
      return "a --create of it was cut short (opening the database to edit removes its files)";
    case LoadRefusal::CreateUndone:
      return "a --create of it was cut short: the files it had made are removed";
    // loadForCommand deals with these two before it asks for a reason, so the empty text is not
    // shown.
    case LoadRefusal::InUse:
    case LoadRefusal::None:
      break;
  }
  return {};
}

// The file a refusal concerns: the index for what the index holds, else the header.
bool concernsTheIndex(LoadRefusal refusal) {
  // A new refusal about the index has to be added here, or its message will name the header.
  return refusal == LoadRefusal::NoEndMarker || refusal == LoadRefusal::MissingIndex ||
         refusal == LoadRefusal::UnfinishedRewrite || refusal == LoadRefusal::UnfinishedEditing ||
         refusal == LoadRefusal::UnfinishedCreate ||
         refusal == LoadRefusal::CreateUndone;
}

// "tablorix --export (process 4242)", "the editor (process 4242)", or the program that holds
// it if it is another (the message escapes what it quotes).
std::string holderText(const LockHolder& h) {
  const std::string process = "process " + std::to_string(h.pid);
  if (h.arguments.empty()) return process;
  const std::string& first = h.arguments.front();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole word is the name.
  const std::string program = first.substr(first.rfind('/') + 1);
  for (size_t i = 1; i < h.arguments.size(); ++i) {
    const std::string& word = h.arguments[i];
    if (word == "--") break;
    if (!word.starts_with("--")) continue;
    // Without an = the count is huge and takes the rest of the word, so "--check" gives "check".
    // An option that names no command, as "--wait=5", is passed over.
    const std::string name = word.substr(2, word.find('=') - 2);
    if (dataCommandNamed(name) != nullptr) return program + " --" + name + " (" + process + ")";
  }
  if (program.starts_with("tablorix")) return "the editor (" + process + ")";
  return program + " (" + process + ")";
}

// The holders named in turn: "the editor (process 1) and tablorix --export (process 2)".
std::string lockHoldersText(const std::vector<LockHolder>& holders) {
  // Three holders come out as "A, B and C". No holders give an empty text, for which inUse has its
  // own wording.
  std::string text;
  for (size_t i = 0; i < holders.size(); ++i)
    text += (i == 0 ? "" : i + 1 == holders.size() ? " and " : ", ") + holderText(holders[i]);
  return text;
}

}  // namespace

CommandOutcome inUse(const CommandRun& r) {
  // The holders are looked up only after the refusal and may have let go by then, so the list can
  // be empty.
  const std::string holders = lockHoldersText(lockHolders(databaseFile(r.name, ".INX", r.calls), r.calls));
  const WaitGiven wait = waitOf(r.line);  // a wait without end never ends in use
  const std::string then = wait.waits ? "; still so after --wait=" + std::to_string(wait.seconds.value_or(0))
                                      : "; try again later, or wait for it with --wait";
  return {command_status::InUse,
          {{r.name, "in use by " + (holders.empty() ? "another program (the editor or a command)" : holders) + then}}};
}

std::optional<CommandOutcome> loadForCommand(const CommandRun& r, Database& db, bool readOnly) {
  LoadSteps steps;
  // An empty result means that db is loaded and the command can go on.
  const LoadRefusal refused =
      loadDatabase(db, r.name, OpenOptions{r.calls, IndexLayout::Decimal, readOnly}, steps, r.settled);
  if (refused == LoadRefusal::None) return std::nullopt;
  if (refused == LoadRefusal::InUse) return inUse(r);
  // db is read although the load was refused: its file names and field table go into the message.
  return refusal(concernsTheIndex(refused) ? db.files.index : db.files.header, loadRefusalReason(refused, db.fields));
}

}  // namespace tablorix
