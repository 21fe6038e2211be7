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

// The new data file of a change that writes over some of the records, made from the old one a
// block at a time, so that neither is held whole: each record as it stands, those written over
// as given. One written past the old end makes the file reach it, the records between reading
// as code 0, as records never written; a last record cut short that is not written over stays
// as it is.
class RecordsWrittenOver {
 public:
  explicit RecordsWrittenOver(int recordLength);
  // Record n written as record (of the record length; the caller keeps its bytes until the
  // last block is made); a later write of n wins.
  void writeOver(int n, std::string_view record);
  // Record n filled with "/", as the editor deletes a record.
  void deleteRecord(int n) { writeOver(n, deleted_); }
  bool empty() const { return over_.empty(); }
  // The next records of the new data file, whole records of about kBlockBytes in all (the
  // last one cut short as it was); empty past its end. The view lasts until the next call.
  std::string_view nextBlock(DataRecords& old);

  static constexpr long kBlockBytes = 256 * 1024;

 private:
  long length_;
  Text deleted_;
  std::vector<std::pair<int, std::string_view>> over_;  // in the order written, sorted by number at the first block
  size_t nextOver_ = 0;
  long next_ = 0;  // the record the next block begins with; 0 before the first
  long bytes_ = 0;  // of the new data file
  Text block_;
};

// Deletes the records of the entries at the positions as the editor deletes one: the entry
// marked "/" in the index, the data record filled with "/" in data.
void deleteRecordsAt(IndexTable& index, RecordsWrittenOver& data, std::span<const int> positions);

struct UpdateCounts {
  int changed = 0;    // records written with new values
  int added = 0;      // rows appended as new records
  int deleted = 0;    // records deleted by their rows
  int unchanged = 0;  // records whose rows change nothing, left unwritten
};

// The update's rows (readImportRows with liveRecord) put into the index and the records written
// over in data (rows' bytes, which the caller keeps): a numbered row's record replaced where it
// differs from its record in old (its entry keyed anew) or deleted where the row says so, in the
// entry at positionOf(number); the rows without a number gathered, whole records end to end,
// into appended, for the caller to add after the last record.
UpdateCounts applyUpdate(const FieldTable& fields, IndexTable& index, DataRecords& old, RecordsWrittenOver& data,
                         const ImportRows& rows, const std::function<int(int)>& positionOf, Text& appended);

}  // namespace tablorix
