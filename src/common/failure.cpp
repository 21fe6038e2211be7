/*
 * Puts a Failure into words for the user: the reason alone, or the file's name before it.
 */
#include "common/failure.h"

#include <cstring>

namespace tablorix {

std::string failureReason(const Failure& f) {
  // A site's own reason replaces a program code's, but an errno keeps the system's message.
  const std::string reason = f.code.reason == nullptr     ? std::strerror(f.code)
                             : f.location.reason != nullptr ? f.location.reason
                                                            : f.code.reason;
  return f.keptIn.empty() ? reason : reason + "; the changes are kept in " + f.keptIn;
}

std::string failureFileMessage(const Failure& f) { return f.file.empty() ? "" : f.file + ": " + failureReason(f); }

}  // namespace tablorix
