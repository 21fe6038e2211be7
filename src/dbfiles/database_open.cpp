/*
 * Opens a database in a fixed order: the index file is opened and locked, what a cut-short change
 * left is settled or reported, and only then are the header and index read. Each stage returns a
 * LoadRefusal that stops the ones after it. The data file is opened separately, once the fields
 * are loaded, because its record length comes from them.
 */
#include "dbfiles/database_open.h"

#include <algorithm>

#include "dbfiles/edit_settle.h"
#include "dbfiles/file_names.h"
#include "dbfiles/index_room.h"

namespace tablorix {

namespace {

// Under the lock: what a change cut short left is settled by the one who may change the
// database; the one who only reads is refused where it would read a database part new.
LoadRefusal settled(Database& db, const OpenOptions& options, Settled& out) {
  if (!options.readOnly) {
    switch (settleChange(db.files, db.indexFile, out.said)) {
      case Settlement::InUse: return LoadRefusal::InUse;
      case Settlement::Created: return LoadRefusal::CreateUndone;
      // None, Finished and TakenBack all come here: the journal's work is done, so an editing
      // session's leftovers can be settled next.
      default: settleCutShortEditing(db, options.layout, out.said); return LoadRefusal::None;
    }
  }
  out.pending = pendingChange(db.files, db.indexFile);
  // Looked for only when nothing else is pending, so it never hides a journal's settlement.
  if (out.pending.settlement == Settlement::None && editingCutShort(db.files, db.indexFile))
    out.pending = {Settlement::EditingCutShort, indexRoomPath(db.files.index), {}};
  switch (out.pending.settlement) {
    case Settlement::Finished: return LoadRefusal::UnfinishedRewrite;
    case Settlement::EditingCutShort: return LoadRefusal::UnfinishedEditing;
    case Settlement::Created: return LoadRefusal::UnfinishedCreate;
    case Settlement::InUse: return LoadRefusal::InUse;
    default: return LoadRefusal::None;  // the database as it was: what the change began is no part of it
  }
}

}  // namespace

LoadRefusal openDatabaseFiles(Database& db, const std::string& name, const OpenOptions& options, Settled& out) {
  db.files = databaseFileNames(name, options.calls);
  const std::string& path = db.files.index;
  db.indexFile = options.readOnly ? openRecordFileForReading(path, 0, FileRole::Index, options.calls)
                                  : openExistingRecordFile(path, 0, FileRole::Index, options.calls);
  if (lockDatabase(db.indexFile, options.readOnly ? LockKind::Shared : LockKind::Exclusive) == LockResult::InUse) {
    closeRecordFile(db.indexFile);
    return LoadRefusal::InUse;
  }
  const LoadRefusal r = settled(db, options, out);
  // Only InUse closes the index file here; after other refusals db.indexFile stays as the settle
  // left it.
  if (r == LoadRefusal::InUse) closeRecordFile(db.indexFile);
  if (r != LoadRefusal::None) return r;
  // Tested after the settle, because a cut-short --create may have left files to undo without an
  // index.
  return db.indexFile.missing ? LoadRefusal::MissingIndex : LoadRefusal::None;
}

LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps,
                         Settled& out) {
  if (const LoadRefusal r = openDatabaseFiles(db, name, options, out); r != LoadRefusal::None) {
    // A header that is not there either is the first thing to tell.
    if (r == LoadRefusal::MissingIndex) db.fields = readFieldTable(db.files.header, options.calls);
    return r;
  }
  db.fields = readFieldTable(db.files.header, options.calls);
  // The probe needs the field count, so the header must be read first.
  db.index = makeIndexTable(db.fields.count, probeIndexLayout(db.indexFile, db.fields.count, options.layout));
  steps.headerRead(db.fields, db.index.entryLength);
  if (!hasAcceptedFieldCount(db.fields)) return LoadRefusal::FieldCount;
  if (firstBadWidth(db.fields)) return LoadRefusal::FieldWidth;
  steps.indexLoading();
  const IndexLoad load = loadIndexTable(db.indexFile, db.index, steps);
  steps.indexRead();
  return load == IndexLoad::NoEndMarker ? LoadRefusal::NoEndMarker : LoadRefusal::None;
}

// Needs db.fields and db.indexFile filled in by loadDatabase.
void openDataFile(Database& db, bool readOnly) {
  FileCalls& calls = *db.indexFile.calls;
  const std::string& path = db.files.data;
  db.dataFile = readOnly ? openRecordFileForReading(path, db.fields.recordLength, FileRole::Data, calls)
                         : openRecordFile(path, db.fields.recordLength, FileRole::Data, calls);
  db.dataFile.lockPath = db.indexFile.path;
  db.dataFile.lockIdentity = db.indexFile.identity;
}

long indexBytesFree(const IndexTable& t) {
  // With endPos 10 below the limit and 48-byte entries this gives 480; at or past the limit it
  // gives 0, never a negative.
  return static_cast<long>(std::max(kIndexLoadLimit - t.endPos, 0)) * t.entryLength;
}

}  // namespace tablorix
