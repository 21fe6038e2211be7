#pragma once
// Loading a database with the load report, and the refusals of the load.
#include "common/text.h"
#include "console/console.h"
#include "dbfiles/database.h"
#include "dbfiles/database_open.h"

namespace tablorix {

// Loads the database's header and index and reports each step; refuses (reportFatal) a
// database in use, a field count or width the program cannot take, or an index without end
// marker.
void loadReportedDatabase(Console& c, Database& db, const Text& name, const OpenOptions& options);

}  // namespace tablorix
