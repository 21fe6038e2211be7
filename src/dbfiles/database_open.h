#pragma once
// Opening a database: the header read, the index file opened, locked and probed, the index
// loaded, the data file opened. What a caller shows on the way it learns through the steps.
#include <string>

#include "dbfiles/database.h"
#include "dbfiles/index_file.h"

namespace tablorix {

// Told of each step of the load, in this order; as it stands it tells no one.
struct LoadSteps : IndexLoadProgress {
  // The header is read and the index layout settled.
  virtual void headerRead(const FieldTable&, int /*entryLength*/) {}
  // The index is about to be loaded.
  virtual void indexLoading() {}
  void entriesRead(int) override {}
  // The index has been read, whether or not it had its end marker.
  virtual void indexRead() {}
};

// Why a database cannot be opened, when its files could be read.
enum class LoadRefusal {
  None,
  MissingIndex,       // no index file: none is made, which would hold no end marker
  InUse,              // another program holds the lock
  UnfinishedRewrite,  // read-only, and a rewrite or a pack was cut short: the files may be part old
  UnfinishedCreate,   // read-only, and a --create was cut short: the files are half made
  CreateUndone,       // a --create was cut short: the files it had made are removed
  FieldCount,         // no field, or more than 22
  FieldWidth,         // a width the screen, the working texts or a record cannot hold
  NoEndMarker,        // none among the first 4000 index records
};

struct OpenOptions {
  FileCalls& calls;  // for every call on the database's files
  IndexLayout layout = IndexLayout::Decimal;  // Binary when asked for; else from record 1
  bool readOnly = false;  // the lock shared with other readers, and no file written or created
};

// Opens NAME.INX and takes its lock, settles what a run cut short left (see cut_short_run.h;
// the one who only reads is refused where that would change what it reads), reads NAME.HDR,
// settles the layout (Binary when asked for, else from record 1) and loads the index. On a
// refusal the steps stop there; a database in use has its index file closed again, a missing
// index file is not made. Failures of the files end in the error report.
LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps);

// Opens NAME.DTA through the index file's calls, creating it empty when absent; read-only, a
// missing one reads as empty. The check before each of its writes (checkBeforeWrite) sees that
// the index file's name, too, still leads to the file locked.
void openDataFile(Database& db, const std::string& name, bool readOnly = false);

// The room the in-memory index still has, in bytes: what the database can still grow by
// before adding is refused, which it is at 3999 records, the most an index file may hold and
// still load.
long indexBytesFree(const IndexTable& t);

}  // namespace tablorix
