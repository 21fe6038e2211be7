#include "dbfiles/database_open.h"

#include <algorithm>

#include "dbfiles/cut_short_run.h"
#include "dbfiles/file_names.h"
#include "dbfiles/index_repair.h"

namespace tablorix {

namespace {

// Under the lock: what a run cut short left is settled by the one who may change the
// database; the one who only reads is refused where it would read a database part old.
LoadRefusal settled(const DatabaseFileNames& files, RecordFile& indexFile, bool readOnly) {
  if (!readOnly) {
    switch (settleCutShortRun(files, indexFile)) {
      case CutShortRun::InUse: return LoadRefusal::InUse;
      case CutShortRun::Create: return LoadRefusal::CreateUndone;
      default: return LoadRefusal::None;
    }
  }
  switch (pendingRun(files, indexFile).run) {
    case CutShortRun::Rewrite: return LoadRefusal::UnfinishedRewrite;
    case CutShortRun::Create: return LoadRefusal::UnfinishedCreate;
    case CutShortRun::InUse: return LoadRefusal::InUse;
    default: return LoadRefusal::None;  // the index as it was: an import's rows are not in it
  }
}

// Opens NAME.INX and takes its lock; InUse when another program holds it.
LoadRefusal openLockedIndex(Database& db, const std::string& indexPath, const OpenOptions& options) {
  db.indexFile = options.readOnly ? openRecordFileForReading(indexPath, 0, FileRole::Index, options.calls)
                                  : openExistingRecordFile(indexPath, 0, FileRole::Index, options.calls);
  if (db.indexFile.missing) return LoadRefusal::MissingIndex;
  if (lockDatabase(db.indexFile, options.readOnly ? LockKind::Shared : LockKind::Exclusive) == LockResult::InUse) {
    closeRecordFile(db.indexFile);
    return LoadRefusal::InUse;
  }
  return LoadRefusal::None;
}

}  // namespace

LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps) {
  const DatabaseFileNames files = databaseFileNames(name, options.calls);
  if (const LoadRefusal r = openLockedIndex(db, files.index, options); r != LoadRefusal::None) {
    // A header that is not there either is the first thing to tell.
    if (r == LoadRefusal::MissingIndex) db.fields = readFieldTable(files.header, options.calls);
    return r;
  }
  // A pack that stopped after its files were complete is finished by the one who edits, under
  // the lock, which is then taken on the index put in place; the one who only reads may not.
  if (hasStoppedPack(name, options.calls)) {
    if (options.readOnly) return LoadRefusal::UnfinishedRewrite;
    finishStoppedPack(name, options.calls);
    if (const LoadRefusal r = openLockedIndex(db, files.index, options); r != LoadRefusal::None) return r;
  }
  if (const LoadRefusal r = settled(files, db.indexFile, options.readOnly); r != LoadRefusal::None) {
    closeRecordFile(db.indexFile);
    return r;
  }
  db.fields = readFieldTable(files.header, options.calls);
  db.index = makeIndexTable(db.fields.count, probeIndexLayout(db.indexFile, db.fields.count, options.layout));
  steps.headerRead(db.fields, db.index.entryLength);
  if (!hasAcceptedFieldCount(db.fields)) return LoadRefusal::FieldCount;
  if (firstBadWidth(db.fields)) return LoadRefusal::FieldWidth;
  steps.indexLoading();
  const IndexLoad load = loadIndexTable(db.indexFile, db.index, steps);
  steps.indexRead();
  return load == IndexLoad::NoEndMarker ? LoadRefusal::NoEndMarker : LoadRefusal::None;
}

void openDataFile(Database& db, const std::string& name, bool readOnly) {
  FileCalls& calls = *db.indexFile.calls;
  const std::string path = databaseFile(name, ".DTA", calls);
  db.dataFile = readOnly ? openRecordFileForReading(path, db.fields.recordLength, FileRole::Data, calls)
                         : openRecordFile(path, db.fields.recordLength, FileRole::Data, calls);
  db.dataFile.lockPath = db.indexFile.path;
  db.dataFile.lockIdentity = db.indexFile.identity;
}

long indexBytesFree(const IndexTable& t) {
  return static_cast<long>(std::max(kIndexLoadLimit - t.endPos, 0)) * t.entryLength;
}

}  // namespace tablorix
