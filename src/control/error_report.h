#pragma once
#include "common/failure.h"
#include "common/text.h"
#include "console/console.h"

namespace tablorix {

// The error report's line: "Error ", the code, " occurred at line", the location.
Text errorReportText(const Failure& f);
// Prints it at the cursor, without clearing the screen.
void reportError(Console& c, const Failure& f);

}  // namespace tablorix
