#pragma once
#include "common/failure.h"
#include "common/text.h"
#include "console/console.h"

namespace tablorix {

// The error report's line: "Error ", the code, " occurred at line", the location.
Text errorReportText(const Failure& f);
// Prints it at the cursor, without clearing the screen.
void reportError(Console& c, const Failure& f);
// Why the failure happened, in words: the system's message, or the program's own for its codes.
Text failureReason(const Failure& f);
// What a Unix user reads on standard error about the file a failure concerns: the file and the
// system's message (or the program's own, for its own codes), "SALES.HDR: No such file or
// directory"; empty when the failure names no file.
Text failureFileMessage(const Failure& f);

}  // namespace tablorix
