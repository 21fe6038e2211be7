#pragma once
// Records changed in memory, as the writers change them before one change puts the files in
// place (dbfiles/database_change.h): deleted as the editor deletes one, or replaced, deleted and
// added by the rows of an update.
#include <functional>
#include <span>
#include <vector>

#include "common/text.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"
#include "rows/record_import.h"
#include "rows/selection.h"

namespace tablorix {

// The positions of the live records, in index order, that the selection takes.
std::vector<int> selectedPositions(const Database& db, DataRecords& records, const Selection& selection);

// Deletes the records of the entries at the positions as the editor deletes one: the entry
// marked "/" in the index, the data record filled with "/" in data (the data file's bytes,
// which hold every record an entry names).
void deleteRecordsAt(IndexTable& index, int recordLength, Text& data, std::span<const int> positions);

struct UpdateCounts {
  int changed = 0;    // records written with new values
  int added = 0;      // rows appended as new records
  int deleted = 0;    // records deleted by their rows
  int unchanged = 0;  // records whose rows change nothing, left unwritten
};

// The update's rows (readImportRows with liveRecord: their records end to end and the record
// number each names, 0 for none), or a batch of them (ImportReading), put into the index and the
// data file's bytes: a numbered row's record replaced where it changes (its entry keyed anew)
// or deleted where the row says so, in the entry at positionOf(number); the rows without a
// number gathered, whole records end to end, into appended, for the caller to add after the
// last record. Each row counted in counts.
void applyUpdate(const FieldTable& fields, IndexTable& index, Text& data, std::string_view records,
                 std::span<const int> numbers, const std::function<int(int)>& positionOf, Text& appended,
                 UpdateCounts& counts);

}  // namespace tablorix
