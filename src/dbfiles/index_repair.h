#pragma once
// Repair and pack: the index made anew from the data file, and for pack the data file without
// its deleted records. The new files are written beside the old ones, synced, and renamed into
// place; the old ones are kept as NAME.INX.BAK and NAME.DTA.BAK.
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/index_table.h"

namespace tablorix {

// The files beside a database file: the one being written, the backup, and the index of a pack
// whose files are complete (its presence is what makes a stopped pack go on to the end).
std::string sideFilePath(const std::string& path);
std::string backupFilePath(const std::string& path);
std::string packedIndexPath(const std::string& indexPath);

// The records a rebuilt index names: every record of the data file but the deleted ones and
// the holes never written, in record order, with their record numbers.
struct KeptRecord {
  int number = 0;
  std::string_view record;  // in the data; a last partial record is short, and reads on as code 0
};
std::vector<KeptRecord> recordsToKeep(const FieldTable& fields, std::string_view data);

// The first two characters of each field of a record, all that setEntryKeys takes of a working
// text: the texts the key of a stored record comes from, as adding keys it.
void keyTextsOf(const FieldTable& fields, std::string_view record, WorkingTexts& texts);

// The index file of those records, one entry each in order, made as adding makes it: the entry
// appended in the end marker's slot, its key from the record's fields, its number the record's.
Text rebuiltIndexFile(const FieldTable& fields, const std::vector<KeptRecord>& records, IndexLayout layout);

enum class RebuildRefusal {
  None,
  InUse,          // another program holds the lock
  FieldCount,     // the header has no field or more than 22
  FieldWidth,     // a width outside 0..65
  TooManyRecords  // more records to keep than an index holds
};

struct RebuildResult {
  RebuildRefusal refusal = RebuildRefusal::None;
  int kept = 0;       // entries of the new index
  long dropped = 0;   // records of the old data file left out
  IndexLayout layout = IndexLayout::Decimal;
  bool indexBackedUp = false;  // there was an index to keep
};

// Rebuilds NAME.INX from NAME.DTA in the layout of the old index (Decimal when there is none).
RebuildResult repairDatabase(const std::string& name, FileCalls& calls = systemFileCalls());
// The same, after writing a data file of only the kept records, renumbered from 1.
RebuildResult packDatabase(const std::string& name, FileCalls& calls = systemFileCalls());
// Whether a pack stopped after its files were complete: its index stands under the packed name.
bool hasStoppedPack(const std::string& name);
// Puts the files of such a pack into place; does nothing when there is none. The caller holds
// the database's lock, and takes it again on the index now in place. Files another user left
// (owned by neither the user nor the index's owner) are a failure: they could put anything in.
void finishStoppedPack(const std::string& name, FileCalls& calls = systemFileCalls());

}  // namespace tablorix
