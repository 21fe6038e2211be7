#include "control/error_report.h"

#include "control/program.h"

namespace tablorix {

Text errorReportText(const Failure& f) {
  return "Error " + formatNumber(f.code) + " occurred at line" + formatNumber(f.location);
}

void reportError(Program& p, const Failure& f) { printLine(p.console, errorReportText(f)); }

}  // namespace tablorix
