/*
 * Turns a refusal or a file failure into an outcome of one message with its exit status; the
 * warning is a message alone, so the caller's status stands.
 */
#include "control/commands/data_command.h"

namespace tablorix {

CommandOutcome refusal(std::string file, std::string reason) {
  return {command_status::Refused, {{std::move(file), std::move(reason)}}};
}

CommandOutcome failureOutcome(const Failure& f) { return {command_status::Failed, {{f.file, failureReason(f)}}}; }

CommandMessage afterCommitWarning(const Failure& f) {
  return {f.file, failureReason(f) + "; the change is made all the same, and the next editor or command that "
                                     "changes the database finishes putting it in place"};
}

}  // namespace tablorix
