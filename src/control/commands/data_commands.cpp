#include "control/commands/data_commands.h"

#include <algorithm>

#include "common/utf8.h"
#include "control/commands/database_wait.h"
#include "dbfiles/file_names.h"

namespace tablorix {

// Each in a file of its own, NAME_command.cpp.
extern const DataCommand kCreateCommand, kExportCommand, kImportCommand, kCheckCommand, kRepairCommand, kPackCommand,
    kInfoCommand, kSortCommand, kDuplicatesCommand, kDeleteCommand, kDedupeCommand, kRestructureCommand;

namespace {

constexpr const DataCommand* kDataCommands[] = {
    &kCreateCommand, &kExportCommand,      &kImportCommand, &kInfoCommand,   &kSortCommand,
    &kDuplicatesCommand, &kDeleteCommand,  &kDedupeCommand, &kRestructureCommand,
    &kCheckCommand,  &kRepairCommand,      &kPackCommand,
};

// A message line as standard error shows it: whatever of a file or a name it quotes escaped.
// Standard error failing (a full disk, a closed pipe) leaves nowhere to tell it: the status still
// tells what the command did.
void writeMessage(TextOutput& err, const CommandMessage& m) {
  try {
    err << "tablorix: " + printableText(m.file) + (m.file.empty() ? "" : ": ") + printableText(m.reason) + "\n";
  } catch (const Failure&) {
  }
}

CommandOutcome outcomeOf(const CommandLine& line, TextOutput& out, FileCalls& calls) {
  const CodePage* cp = findCodePage(codePageOf(line));
  if (cp == nullptr) return refusal("", "code page " + line.value(kCodePageOption).value_or("") + " is not known");
  if (line.command == nullptr || line.operands.empty()) return refusal("", "no database command to run");
  // Named as the editor takes a name: the shell may have completed it to one of the files.
  const std::string name = withoutFileExtension(line.operands[0]);
  Settled settled;
  CommandOutcome outcome;
  try {
    outcome = line.command->run(CommandRun{line, *cp, out, name, calls, settled});
  } catch (const Failure& f) {
    // A failure that names no file (a number of the index out of range) is the database's.
    outcome = failureOutcome(f.file.empty() ? Failure{f.code, f.location, name, f.keptIn} : f);
  }
  // What the open did (the data file cut back, a copy kept) the user is told first, as the
  // first thing done, however the command ended after it.
  std::vector<CommandMessage> messages;
  for (const std::string& said : settled.said) messages.push_back({name, said});
  messages.insert(messages.end(), outcome.messages.begin(), outcome.messages.end());
  outcome.messages = std::move(messages);
  return outcome;
}

// The command run again while another program holds the database, for as long as --wait says.
CommandOutcome outcomeWaitingOf(const CommandLine& line, TextOutput& out, FileCalls& calls) {
  DatabaseWait wait(waitOf(line));
  for (;;) {
    CommandOutcome outcome = outcomeOf(line, out, calls);
    if (outcome.status != command_status::InUse || !wait.pauseAndGoOn()) return outcome;
  }
}

}  // namespace

std::span<const DataCommand* const> dataCommands() { return kDataCommands; }

const DataCommand* dataCommandNamed(std::string_view name) {
  const auto found = std::find_if(std::begin(kDataCommands), std::end(kDataCommands),
                                  [&](const DataCommand* c) { return c->option.name == name; });
  return found == std::end(kDataCommands) ? nullptr : *found;
}

// Cold as the commands' own runs are (data_command.h).
[[gnu::cold]] int runDataCommand(const CommandLine& line, TextOutput& out, TextOutput& err, FileCalls& calls) {
  CommandOutcome outcome = outcomeWaitingOf(line, out, calls);
  for (const CommandMessage& m : outcome.messages) writeMessage(err, m);
  // A command that tells nothing of its own: that it was done.
  if (outcome.summary.reason.empty() && outcome.status == command_status::Success && line.command != nullptr &&
      !line.operands.empty())
    outcome.summary = {line.operands[0], "--" + std::string(line.command->option.name) + " done"};
  if (line.has(kVerboseOption) && !outcome.summary.reason.empty()) writeMessage(err, outcome.summary);
  return outcome.status;
}

}  // namespace tablorix
