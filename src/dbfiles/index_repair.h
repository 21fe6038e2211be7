#pragma once
// Repair and pack. Repair mends the index against the data file (index_audit.h): the entries keep
// their order, and afterwards every data record is named by exactly one entry; a data file cut
// inside a record is padded. Pack writes the data file anew with the live records alone, in
// index order, numbered 1 on in that order, and an index naming them. A database that needs
// nothing is left as it is. The new files are made beside the old ones (new_files.h), synced
// and renamed into place; the old ones are kept as numbered backups (NAME.INX.~1~, ...).
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/index_table.h"

namespace tablorix {

// The files beside a database file: the one being written, and the index of a rebuild whose
// files are complete (its presence is what makes a stopped rebuild go on to the end).
std::string sideFilePath(const std::string& path);
std::string packedIndexPath(const std::string& indexPath);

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
  InUse,          // another program holds the lock, or is making the new files
  FieldCount,     // the header has no field or more than 22
  FieldWidth,     // a width outside 0..65
  TooManyRecords  // more records for the index to name than it holds
};

struct RebuildResult {
  RebuildRefusal refusal = RebuildRefusal::None;
  long records = 0;           // TooManyRecords: the records the index would have to name
  bool changed = false;       // false: the database needed nothing, and no file was written
  bool finishedFirst = false;  // a rewrite of the index, or a rebuild, cut short was finished first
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
  // Both files complete and past the point of no return, but not yet in place: the failure
  // that stopped it. The next editor or rebuild puts them in place.
  std::optional<Failure> unfinished = {};
};

RebuildResult repairDatabase(const std::string& name, FileCalls& calls);
RebuildResult packDatabase(const std::string& name, FileCalls& calls);

// Whether a rebuild stopped once its files were complete: its index stands under the packed
// name. One that is no plain file, or is owned by neither the user, root nor the owner of the
// index or the data file, is a failure (ForeignPack): it could put anything in.
bool hasStoppedPack(const std::string& name, FileCalls& calls);
// Puts the files of such a rebuild into place; does nothing when there is none. The caller
// holds the database's lock, and takes it again on the index now in place. A new data file
// that such a user did not leave is not taken: when the data file in place already fits the
// packed index, the index goes in all the same; else that file is a failure (ForeignPack). A
// packed index whose data file is gone is set aside as a backup, the database left as it is.
void finishStoppedPack(const std::string& name, FileCalls& calls);

}  // namespace tablorix
