#pragma once
// Repair and pack. Repair mends the index against the data file (index_audit.h): the entries keep
// their order, and afterwards every data record is named by exactly one entry; a data file cut
// inside a record is padded. Pack writes the data file anew with the live records alone, in
// index order, numbered 1 on in that order, and an index naming them. A database that needs
// nothing is left as it is. The new files are written as one change (database_change.h); the old
// ones are kept as numbered backups (NAME.INX.~1~, ...).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/database_open.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/index_table.h"

namespace tablorix {

// The first two characters of each field of a record, all that setEntryKeys takes of a working
// text: the texts the key of a stored record comes from, as adding keys it.
void keyTextsOf(const FieldTable& fields, std::string_view record, WorkingTexts& texts);

// What follows the old index's last entry, as repair found it.
enum class IndexTail {
  Sound,
  NoEndMarker,    // none among the first 4000 entries: a new one is written
  MarkerCutShort, // the end marker lacks bytes: it is completed with blanks
  BytesAfter,     // bytes after the end marker: they are left out
};

enum class RebuildRefusal {
  None,
  InUse,          // another program holds the lock
  FieldCount,     // the header has no field or more than 22
  FieldWidth,     // a width outside 0..65
  TooManyRecords  // more records for the index to name than it holds
};

struct RebuildResult {
  RebuildRefusal refusal = RebuildRefusal::None;
  long records = 0;           // TooManyRecords: the records the index would have to name
  bool changed = false;       // false: the database needed nothing, and no file was written
  IndexLayout layout = IndexLayout::Decimal;
  int entries = 0;  // of the new index
  int live = 0;
  // Repair: what became of the entries of the old index.
  bool indexMissing = false;
  int kept = 0;     // kept in their order
  int mended = 0;   // of those, re-keyed or marked anew to agree with their records
  int added = 0;    // added for records that no entry named
  int leftOut = 0;  // naming no record they could keep
  IndexTail tail = IndexTail::Sound;
  long tailBytes = 0;  // MarkerCutShort: the bytes added; BytesAfter: those left out
  long paddedBytes = 0;  // of code 0, to complete a last record cut short
  long dropped = 0;      // pack: records of the old data file left out
  std::string indexBackup = {}, dataBackup = {};  // the backups made; empty where none was
  // Past the commit point, putting the change in place failed: it stands all the same, and the
  // next open finishes it.
  std::optional<Failure> afterCommit = {};
};

// What the open settled first (database_settle.h) goes into settled as the open settles it, for
// the caller to tell whatever the rebuild ends in.
RebuildResult repairDatabase(const std::string& name, FileCalls& calls, Settled& settled);
RebuildResult packDatabase(const std::string& name, FileCalls& calls, Settled& settled);

}  // namespace tablorix
