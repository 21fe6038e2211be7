#include "dbfiles/database_info.h"

#include <sys/stat.h>

#include "common/failure.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"

namespace tablorix {

namespace {

FileSize sizeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {path, false, 0};
  return {path, true, static_cast<long>(st.st_size)};
}

// The fields as the load takes them; nothing for a header the check reports as wrong.
std::optional<FieldTable> acceptedFields(const std::string& path) {
  FieldTable fields;
  try {
    fields = readFieldTable(path);
  } catch (const Failure& f) {
    if (f.code == failure_code::ItemMissing || f.code == failure_code::OutOfRange) return std::nullopt;
    throw;
  }
  if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields)) return std::nullopt;
  return fields;
}

}  // namespace

DatabaseInfo describeDatabase(const std::string& name, const CodePage& cp) {
  DatabaseInfo info;
  // Held to the end, so that what is told comes from one state of the files; the check takes
  // the same shared lock beside it.
  RecordFile indexFile = openRecordFileForReading(databaseFile(name, ".INX"), 0, FileRole::Index);
  if (lockDatabase(indexFile, LockKind::Shared) == LockResult::InUse) {
    info.inUse = true;
    return info;
  }
  info.header = sizeOf(databaseFile(name, ".HDR"));
  info.index = sizeOf(indexFile.path);
  info.data = sizeOf(databaseFile(name, ".DTA"));
  info.check = checkDatabase(name, cp);
  info.fields = acceptedFields(info.header.path);
  if (info.fields && !indexFile.missing &&
      fileLength(indexFile) >= indexEntryLength(info.fields->count, IndexLayout::Decimal)) {
    info.layout = probeIndexLayout(indexFile, info.fields->count, IndexLayout::Decimal);
    info.entryLength = indexEntryLength(info.fields->count, *info.layout);
  }
  return info;
}

}  // namespace tablorix
