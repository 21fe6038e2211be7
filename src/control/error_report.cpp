/*
 * Builds the one-line error report from a failure's code and location and prints it.
 */
#include "control/error_report.h"

namespace tablorix {

Text errorReportText(const Failure& f) {
  return "Error " + formatNumber(f.code) + " occurred at line" + formatNumber(f.location);
}

void reportError(Console& c, const Failure& f) { printLine(c, errorReportText(f)); }

}  // namespace tablorix
