#include "control/commands/data_commands.h"

#include <algorithm>

#include "dbfiles/file_names.h"

namespace tablorix {

// Each in a file of its own, NAME_command.cpp.
extern const DataCommand kCreateCommand, kExportCommand, kImportCommand, kCheckCommand, kRepairCommand, kPackCommand;

namespace {

constexpr const DataCommand* kDataCommands[] = {
    &kCreateCommand, &kExportCommand, &kImportCommand, &kCheckCommand, &kRepairCommand, &kPackCommand,
};

CommandOutcome outcomeOf(const CommandLine& line, TextOutput& out) {
  const CodePage* cp = findCodePage(line.codePage);
  if (cp == nullptr) return refusal("", "code page " + std::to_string(line.codePage) + " is not known");
  if (line.command == nullptr || line.operands.empty()) return refusal("", "no database command to run");
  // Named as the editor takes a name: the shell may have completed it to one of the files.
  const std::string name = withoutFileExtension(line.operands[0]);
  try {
    return line.command->run(CommandRun{line, *cp, out, name});
  } catch (const Failure& f) {
    // A failure that names no file (a number of the index out of range) is the database's.
    return failureOutcome(f.file.empty() ? Failure{f.code, f.location, name, f.keptIn} : f);
  }
}

}  // namespace

std::span<const DataCommand* const> dataCommands() { return kDataCommands; }

const DataCommand* dataCommandNamed(std::string_view name) {
  const auto found = std::find_if(std::begin(kDataCommands), std::end(kDataCommands),
                                  [&](const DataCommand* c) { return c->name == name; });
  return found == std::end(kDataCommands) ? nullptr : *found;
}

int runDataCommand(const CommandLine& line, TextOutput& out, TextOutput& err) {
  const CommandOutcome outcome = outcomeOf(line, out);
  for (const CommandMessage& m : outcome.messages)
    err << "tablorix: " << m.file << (m.file.empty() ? "" : ": ") << m.reason << "\n";
  return outcome.status;
}

}  // namespace tablorix
