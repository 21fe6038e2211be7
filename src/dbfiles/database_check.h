#pragma once
// The integrity check of a database: what is wrong with its header, its index and its data file,
// and how they disagree. It reads the files directly, so that it also reports what the load
// refuses, and changes nothing.
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/text.h"
#include "dbfiles/field_table.h"

namespace tablorix {

struct CheckFinding {
  std::string file;  // the path of the file concerned
  std::string text;  // what is wrong, in UTF-8
};

struct CheckReport {
  bool inUse = false;  // another program holds the lock: nothing was checked
  std::vector<CheckFinding> findings;
  bool indexRead = false;  // the counts below come from a complete index
  int entries = 0;         // before the end marker
  int live = 0;
  int deleted = 0;
  long dataRecords = 0;    // in the data file, a last partial one included
};

// Checks NAME under a shared lock; key characters are shown in the code page. A header that
// cannot be opened, or a file that cannot be read, ends in a Failure.
CheckReport checkDatabase(const std::string& name, const CodePage& cp);

// The report's last line: "NAME: ok" or the number of problems, and the counts of a complete
// index.
std::string checkSummary(const std::string& name, const CheckReport& report);

// Whether a data record is the deleted kind ("/" first, as the program writes its deleted fill
// and as the browse cycle passes over it) or a hole never written (only code 0).
bool isDeletedRecord(std::string_view record);
bool isUnwrittenRecord(std::string_view record);

// The key part adding gives a record: two characters of each field, as setEntryKeys makes them.
Text keyOfRecord(const FieldTable& fields, std::string_view record);

}  // namespace tablorix
