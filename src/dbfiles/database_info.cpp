#include "dbfiles/database_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "common/failure.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"

namespace tablorix {

namespace {

FileSize sizeOf(const std::string& path, FileCalls& calls) {
  struct stat st {};
  if (calls.stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(errno, site::DataOpen, path);
    return {path, false, 0};
  }
  return {path, true, static_cast<long>(st.st_size)};
}

// The fields as the load takes them; nothing for a header the check reports as wrong.
std::optional<FieldTable> acceptedFields(const std::string& path, FileCalls& calls) {
  FieldTable fields;
  try {
    fields = readFieldTable(path, calls);
  } catch (const Failure& f) {
    if (f.code == failure_code::ItemMissing || f.code == failure_code::OutOfRange) return std::nullopt;
    throw;
  }
  if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields)) return std::nullopt;
  return fields;
}

}  // namespace

DatabaseInfo describeDatabase(const std::string& name, const CodePage& cp, FileCalls& calls) {
  DatabaseInfo info;
  // Held to the end, so that what is told comes from one state of the files; the check takes
  // the same shared lock beside it.
  Database db;
  Settled settled;
  if (openDatabaseFiles(db, name, OpenOptions{calls, IndexLayout::Decimal, true}, settled) == LoadRefusal::InUse) {
    info.inUse = true;
    return info;
  }
  RecordFile& indexFile = db.indexFile;
  info.header = sizeOf(db.files.header, calls);
  info.index = sizeOf(db.files.index, calls);
  info.data = sizeOf(db.files.data, calls);
  info.check = checkOpenedDatabase(db, settled.pending, cp, calls);
  info.fields = acceptedFields(info.header.path, calls);
  if (info.fields && !indexFile.missing &&
      fileLength(indexFile) >= indexEntryLength(info.fields->count, IndexLayout::Decimal)) {
    info.layout = probeIndexLayout(indexFile, info.fields->count, IndexLayout::Decimal);
    info.entryLength = indexEntryLength(info.fields->count, *info.layout);
  }
  // What the data file holds, whatever a change cut short left pending; and its first bytes
  // after the field names, read into the one text the guess reads.
  const RecordFile data =
      openRecordFileForReading(db.files.data, info.fields ? info.fields->recordLength : 1, FileRole::Data, calls);
  if (info.fields) info.dataRecords = recordsHeld(data);
  Text sample;
  for (int i = 1; info.fields && i <= info.fields->count; ++i) sample += fieldAt(*info.fields, i).label + " ";
  const size_t labels = sample.size();
  sample.resize(labels + static_cast<size_t>(std::min(fileLength(data), static_cast<long>(kCodePageGuessBytes))));
  readRecordsInto(data, 1, std::span<char>(sample).subspan(labels));  // record 1 begins at byte 0
  info.codePageGuess = guessCodePage(sample);
  return info;
}

}  // namespace tablorix
