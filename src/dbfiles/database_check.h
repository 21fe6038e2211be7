#pragma once
// The integrity check of a database: what is wrong with its header, its index and its data file,
// and how they disagree. It reads the files directly, so that it also reports what the load
// refuses, and changes nothing.
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/text.h"
#include "dbfiles/database.h"
#include "dbfiles/database_settle.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

struct CheckFinding {
  std::string file;  // the path of the file concerned
  std::string text;  // what is wrong, in UTF-8
  // The rows an export gives would be wrong for it: a record left out or given twice, or a row
  // for no record. The export refuses such a database.
  bool wrongRows = false;
};

struct CheckReport {
  bool inUse = false;  // another program holds the lock: nothing was checked
  std::vector<CheckFinding> findings;
  bool indexRead = false;  // the counts below come from a complete index
  int entries = 0;         // before the end marker
  int live = 0;
  int deleted = 0;
  long dataRecords = 0;    // in the data file, a last partial one included
  // The files that end in end-of-file marks after their records, which is no problem: they are
  // read as the end of the file.
  std::vector<std::string> endMarked;
};

// Checks NAME under a shared lock; key characters are shown in the code page. A header that
// cannot be opened, or a file that cannot be read, ends in a Failure.
CheckReport checkDatabase(const std::string& name, const CodePage& cp, FileCalls& calls);

// The same of a database opened for reading (openDatabaseFiles) under its shared lock, with
// what a change cut short left pending.
CheckReport checkOpenedDatabase(Database& db, const PendingChange& pending, const CodePage& cp, FileCalls& calls);

// The report's last line: "NAME: ok" or the number of problems, and the counts of a complete
// index.
std::string checkSummary(const std::string& name, const CheckReport& report);

// The check of a database loaded (its header and index read, its data file open as data): the
// findings of the data file's length and of the index against it, as checkDatabase gives them.
CheckReport checkLoadedDatabase(const Database& db, DataRecords& records, const CodePage& cp);

}  // namespace tablorix
