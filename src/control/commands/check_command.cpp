// --check NAME: what is wrong with the database, a line each, and a summary; status 1 when
// anything is.
#include <string>

#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "dbfiles/database_check.h"

namespace tablorix {

namespace {

[[gnu::cold]] CommandOutcome runCheck(const CommandRun& r) {
  const CheckReport report = checkDatabase(r.name, r.cp, r.calls);
  if (report.inUse) return inUse(r);
  std::string text;  // written at once
  for (const CheckFinding& f : report.findings) text += f.file + ": " + f.text + "\n";
  r.out << text + checkSummary(r.name, report) + "\n";
  CommandOutcome outcome{report.findings.empty() ? command_status::Success : command_status::Refused, {}};
  if (r.line.has(kVerboseOption))
    for (const std::string& file : report.endMarked)
      outcome.messages.push_back({file, "ends in an end-of-file mark (Ctrl-Z) after its records, read as its end"});
  return outcome;
}

}  // namespace

extern const DataCommand kCheckCommand{
    {"check"},
    "      --check NAME     report whether the index and the data file agree\n",
    {},
    onlyTheName,
    runCheck,
};

}  // namespace tablorix
