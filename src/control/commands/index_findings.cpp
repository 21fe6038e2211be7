/*
 * Divides what checkLoadedDatabase finds into findings with wrongRows set, which stop the command,
 * and the rest, which only warn. weighIndex fills either the refusal or the warnings, so a caller
 * returns the refusal if there is one, does its work, and then puts the warnings ahead of its own
 * messages with warnedFirst. The wording of both follows the IndexUse given.
 */
#include "control/commands/index_findings.h"

#include <string>

#include "dbfiles/database_check.h"

namespace tablorix {

namespace {

// The first findings a refusal names.
constexpr size_t kProblemsNamed = 3;

struct UseWords {
  const char* refused;  // before "its index does not name each record once"
  const char* anyway;   // before the count of lesser problems
  const char* unit;     // what those problems leave as they are
};

UseWords wordsFor(IndexUse use) {
  switch (use) {
    case IndexUse::Export:
      return {"not exported", "exported all the same", "row"};
    case IndexUse::List:
      return {"not listed", "listed all the same", "row"};
    case IndexUse::Change:
      break;
  }
  // Change breaks out of the switch to here, so that every path returns words.
  return {"not changed", "used all the same", "record"};
}

std::string problems(size_t n) { return counted(static_cast<long>(n), "problem"); }

const char* const kCheckAndRepair = "tablorix --check lists them, tablorix --repair mends them";

}  // namespace

IndexFindings weighIndex(const CommandRun& r, const Database& db, DataRecords& records, IndexUse use) {
  const CheckReport report = checkLoadedDatabase(db, records, r.cp);
  const UseWords words = wordsFor(use);
  IndexFindings weighed;
  CommandOutcome refused{command_status::Refused, {}};
  size_t wrong = 0;
  for (const CheckFinding& f : report.findings) {
    if (!f.wrongRows) continue;
    // The count goes on past the cap: of 5 such findings 3 are named, and the message closing the
    // refusal still says 5.
    if (++wrong <= kProblemsNamed) refused.messages.push_back({f.file, f.text});
  }
  if (wrong > 0) {
    refused.messages.push_back({r.name, std::string(words.refused) + ": its index does not name each record once (" +
                                            problems(wrong) + "; " + kCheckAndRepair + ")"});
    weighed.refused = std::move(refused);
    return weighed;
  }
  if (report.findings.empty()) return weighed;
  const CheckFinding& first = report.findings.front();
  const size_t n = report.findings.size();
  // No finding left here has wrongRows set, so n counts lesser ones only. Just the first is
  // quoted, with its file; the total goes under the command's name.
  weighed.warnings = {{first.file, first.text},
                      {r.name, std::string(words.anyway) + ": " + problems(n) + (n == 1 ? " that changes no " : " that change no ") +
                                   words.unit + " (" + kCheckAndRepair + ")"}};
  return weighed;
}

CommandOutcome warnedFirst(std::vector<CommandMessage> warnings, CommandOutcome outcome) {
  warnings.insert(warnings.end(), outcome.messages.begin(), outcome.messages.end());
  outcome.messages = std::move(warnings);
  return outcome;
}

}  // namespace tablorix
