#include "dbfiles/database_open.h"

#include "dbfiles/file_names.h"
#include "dbfiles/index_repair.h"

namespace tablorix {

LoadRefusal loadDatabase(Database& db, const std::string& name, const OpenOptions& options, LoadSteps& steps) {
  finishStoppedPack(name);
  db.fields = readFieldTable(databaseFile(name, ".HDR"));
  const std::string indexPath = databaseFile(name, ".INX");
  db.indexFile = options.readOnly ? openRecordFileForReading(indexPath, 0, FileRole::Index)
                                  : openRecordFile(indexPath, 0, FileRole::Index);
  if (lockDatabase(db.indexFile, options.readOnly ? LockKind::Shared : LockKind::Exclusive) == LockResult::InUse) {
    closeRecordFile(db.indexFile);
    return LoadRefusal::InUse;
  }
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
}

long indexBytesFree(const IndexTable& t) { return static_cast<long>(kIndexSlots - t.endPos) * t.entryLength; }

}  // namespace tablorix
