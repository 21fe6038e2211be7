#pragma once
// The index file NAME.INX on disk: the lock, the layout probe, the load and the rewrite.
#include "dbfiles/index_table.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// Two copies of the program on one database would each rewrite the index with only their own
// additions on leaving, so the database is locked while it is open: the lock belongs to the
// open index file and goes when it is closed. Whoever changes the database holds it alone;
// those who only read it may share it with each other.
enum class LockKind { Exclusive, Shared };
enum class LockResult { Locked, InUse };
LockResult lockDatabase(const RecordFile& indexFile, LockKind kind);

// The layout of the file from its record 1: Binary when asked for, or when the number part of
// record 1 is not four digits. Sets the file's record length to the layout's entry length.
IndexLayout probeIndexLayout(RecordFile& indexFile, int fieldCount, IndexLayout requested);

// Told how many entries have been read before the current one, once for every block read.
struct IndexLoadProgress {
  virtual ~IndexLoadProgress() = default;
  virtual void entriesRead(int count) = 0;
};

enum class IndexLoad { Complete, NoEndMarker };
// Loads the entries up to the end marker into the table, which has its layout and lengths;
// NoEndMarker when none stands among the first 4000 records.
IndexLoad loadIndexTable(const RecordFile& indexFile, IndexTable& table, IndexLoadProgress& progress);

// After a failure of the data file: the entries appended since the index file was last written
// whose records never reached the data file go again, last first, so that the index names no
// record that is not there and the next record added takes their place.
void dropUnwrittenAppends(IndexTable& table, const RecordFile& dataFile);

}  // namespace tablorix
