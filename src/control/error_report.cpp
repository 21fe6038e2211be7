#include "control/error_report.h"

#include <cstring>

namespace tablorix {

// The reason the program's own failure codes stand for; a system error's own message.
Text failureReason(const Failure& f) {
  switch (f.code) {
    case failure_code::OutOfRange:
      return f.location == site::HeaderWidthRange ? "a width outside -32768..32767" : "a record number outside -32768..32767";
    case failure_code::BadRecordNumber: return "a record number below 1";
    case failure_code::ItemMissing: return "the header ends after a field name, without its width";
    case failure_code::NotARegularFile: return "not a regular file";
    case failure_code::UnsafeLink: return "symbolic link not owned by you or by the file's owner";
    case failure_code::FileReplaced: return "replaced or removed while open, so not written";
    case failure_code::ForeignJournal: return "journal of a rewrite cut short, owned by neither you nor the index's owner";
    case failure_code::ForeignPack: return "file of a pack cut short, owned by neither you nor the index's owner";
    default: return std::strerror(f.code);
  }
}

Text errorReportText(const Failure& f) {
  return "Error " + formatNumber(f.code) + " occurred at line" + formatNumber(f.location);
}

void reportError(Console& c, const Failure& f) { printLine(c, errorReportText(f)); }

Text failureFileMessage(const Failure& f) {
  if (f.file.empty()) return {};
  return f.file + ": " + failureReason(f) + (f.keptIn.empty() ? "" : "; the changes are kept in " + f.keptIn);
}

}  // namespace tablorix
