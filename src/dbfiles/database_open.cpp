#include "dbfiles/database_open.h"

#include "dbfiles/file_names.h"
#include "dbfiles/index_repair.h"

namespace tablorix {

LoadRefusal loadDatabase(Database& db, const std::string& name, IndexLayout requested, LockKind lock,
                         LoadSteps& steps) {
  finishStoppedPack(name);
  db.fields = readFieldTable(databaseFile(name, ".HDR"));
  db.indexFile = openRecordFile(databaseFile(name, ".INX"), 0, FileRole::Index);
  if (lockDatabase(db.indexFile, lock) == LockResult::InUse) {
    closeRecordFile(db.indexFile);
    return LoadRefusal::InUse;
  }
  db.index = makeIndexTable(db.fields.count, probeIndexLayout(db.indexFile, db.fields.count, requested));
  steps.headerRead(db.fields, db.index.entryLength);
  if (!hasAcceptedFieldCount(db.fields)) return LoadRefusal::FieldCount;
  if (firstBadWidth(db.fields)) return LoadRefusal::FieldWidth;
  steps.indexLoading();
  const IndexLoad load = loadIndexTable(db.indexFile, db.index, steps);
  steps.indexRead();
  return load == IndexLoad::NoEndMarker ? LoadRefusal::NoEndMarker : LoadRefusal::None;
}

void openDataFile(Database& db, const std::string& name) {
  db.dataFile = openRecordFile(databaseFile(name, ".DTA"), db.fields.recordLength, FileRole::Data);
}

long indexBytesFree(const IndexTable& t) { return static_cast<long>(kIndexSlots - t.endPos) * t.entryLength; }

}  // namespace tablorix
