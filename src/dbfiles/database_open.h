#pragma once
// Opening a database: the header read, the index file opened, locked and probed, the index
// loaded, the data file opened. What a caller shows on the way it learns through the steps.
#include <string>
#include <vector>

#include "dbfiles/database.h"
#include "dbfiles/database_settle.h"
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
  UnfinishedRewrite,  // read-only, and a change was cut short after its commit point: the next writer finishes it
  UnfinishedEditing,  // read-only, and an editing session was cut short: the next writer takes its records in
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

// What the open found and did before it handed the database back.
struct Settled {
  std::vector<std::string> said;  // for a writer: each thing the settle did, a sentence for a user
  PendingChange pending;          // for a reader: what the next writer will settle
};

// The one open, for every writer and every reader: finds the three names as the editor takes
// them (db.files), opens NAME.INX (for writing, or for reading only) and takes its lock
// (exclusive, or shared), and settles what a change cut short left (database_settle.h): a
// writer settles it, a reader is told what is pending, and refused where it would read a
// database part new. A missing index file is not made (MissingIndex, the settle done);
// InUse closes the index file again. Nothing else takes the lock or settles.
LoadRefusal openDatabaseFiles(Database& db, const std::string& name, const OpenOptions& options, Settled& settled);

// The open, and then NAME.HDR read, the layout settled (Binary when asked for, else from record
// 1) and the index loaded. On a refusal the steps stop there. Failures of the files end in the
// error report.
LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps,
                         Settled& settled);

// Opens NAME.DTA through the index file's calls, creating it empty when absent; read-only, a
// missing one reads as empty. The check before each of its writes (checkBeforeWrite) sees that
// the index file's name, too, still leads to the file locked.
void openDataFile(Database& db, bool readOnly = false);

// The room the in-memory index still has, in bytes: what the database can still grow by
// before adding is refused, which it is at 3999 records, the most an index file may hold and
// still load.
long indexBytesFree(const IndexTable& t);

}  // namespace tablorix
