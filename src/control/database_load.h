#pragma once
// Loading a database with the load report, and the refusals of the load.
#include <optional>

#include "common/text.h"
#include "console/console.h"
#include "dbfiles/database.h"
#include "dbfiles/database_open.h"

namespace tablorix {

// Loads the database's header and index and reports each step; refuses (reportFatal) a
// missing index file, a database in use or, to a reader, half rewritten, a field count or width
// the program cannot take, or an index without end marker, and gives the refusal's message. A
// signal to end that comes while the index loads ends the load (InputClosed).
std::optional<Text> loadReportedDatabase(Console& c, Database& db, const Text& name, const OpenOptions& options,
                                         Settled& settled);

}  // namespace tablorix
