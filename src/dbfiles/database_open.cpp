#include "dbfiles/database_open.h"

#include <algorithm>

#include "dbfiles/file_names.h"
#include "dbfiles/index_repair.h"
#include "dbfiles/index_journal.h"

namespace tablorix {

namespace {

// Under the lock: a rewrite cut short is finished by the one who edits, and refused to the one
// who only reads, who may not write.
LoadRefusal finishedRewrite(RecordFile& indexFile, bool readOnly) {
  if (!readOnly) {
    finishCutShortRewrite(indexFile);
    return LoadRefusal::None;
  }
  return readJournal(indexFile).state == JournalState::Complete ? LoadRefusal::UnfinishedRewrite : LoadRefusal::None;
}

// Opens NAME.INX and takes its lock; InUse when another program holds it.
LoadRefusal openLockedIndex(Database& db, const std::string& indexPath, const OpenOptions& options) {
  db.indexFile = options.readOnly ? openRecordFileForReading(indexPath, 0, FileRole::Index, *options.calls)
                                  : openExistingRecordFile(indexPath, 0, FileRole::Index, *options.calls);
  if (db.indexFile.missing) return LoadRefusal::MissingIndex;
  if (lockDatabase(db.indexFile, options.readOnly ? LockKind::Shared : LockKind::Exclusive) == LockResult::InUse) {
    closeRecordFile(db.indexFile);
    return LoadRefusal::InUse;
  }
  return LoadRefusal::None;
}

}  // namespace

LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps) {
  db.fields = readFieldTable(databaseFile(name, ".HDR"));
  const std::string indexPath = databaseFile(name, ".INX");
  if (const LoadRefusal r = openLockedIndex(db, indexPath, options); r != LoadRefusal::None) return r;
  // A pack that stopped after its files were complete is finished by the one who edits, under
  // the lock, which is then taken on the index put in place; the one who only reads may not.
  if (hasStoppedPack(name)) {
    if (options.readOnly) return LoadRefusal::UnfinishedRewrite;
    finishStoppedPack(name, *options.calls);
    if (const LoadRefusal r = openLockedIndex(db, indexPath, options); r != LoadRefusal::None) return r;
  }
  if (const LoadRefusal r = finishedRewrite(db.indexFile, options.readOnly); r != LoadRefusal::None) return r;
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
  const std::string path = databaseFile(name, ".DTA");
  db.dataFile = readOnly ? openRecordFileForReading(path, db.fields.recordLength, FileRole::Data)
                         : openRecordFile(path, db.fields.recordLength, FileRole::Data);
  db.dataFile.lockPath = db.indexFile.path;
  db.dataFile.lockIdentity = db.indexFile.identity;
}

long indexBytesFree(const IndexTable& t) {
  return static_cast<long>(std::max(kIndexLoadLimit - t.endPos, 0)) * t.entryLength;
}

}  // namespace tablorix
