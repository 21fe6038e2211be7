#pragma once
// What a database is made of, for a user or a script to read: its fields, the layout of its
// index, the counts of its entries and records, the sizes of its files, whether the check
// finds it sound, and the code page its bytes look like. Read under the shared lock, as the check and the export read.
#include <optional>
#include <string>

#include "common/code_page.h"
#include "common/code_page_guess.h"
#include "dbfiles/database_check.h"
#include "dbfiles/field_table.h"
#include "dbfiles/index_table.h"

namespace tablorix {

struct FileSize {
  std::string path;
  bool present = false;
  long bytes = 0;
};

struct DatabaseInfo {
  bool inUse = false;  // another program holds the lock alone: nothing was read
  FileSize header, index, data;
  std::optional<FieldTable> fields;   // when the header reads as the program takes it
  std::optional<IndexLayout> layout;  // when the index has a first entry to tell it by
  int entryLength = 0;
  CheckReport check;  // the entries' counts when check.indexRead
  long dataRecords = 0;  // what the data file holds, a last partial record included, when fields are known
  CodePageGuess codePageGuess;  // of the field names and the data file's bytes
};

// Describes NAME; a header that cannot be opened or a file that cannot be read is a Failure.
DatabaseInfo describeDatabase(const std::string& name, const CodePage& cp, FileCalls& calls);

}  // namespace tablorix
