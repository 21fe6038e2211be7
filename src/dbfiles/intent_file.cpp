#include "dbfiles/intent_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "common/failure.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

// One line. The numbers have a fixed width and the line its line end, so that an intent cut
// short while it was written never reads as a whole one.
constexpr const char* kImportFormat = "TABLORIX INTENT import %010ld\r\n";
constexpr const char* kImportMakingData = "TABLORIX INTENT import, making the data file\r\n";
constexpr const char* kCreateFormat = "TABLORIX INTENT create %010ld %010ld\r\n";
// What reads them back; the line read must then be the line the numbers give.
constexpr const char* kImportScan = "TABLORIX INTENT import %10ld";
constexpr const char* kCreateScan = "TABLORIX INTENT create %10ld %10ld";
constexpr long kLongestIntent = 64;

std::string textOf(const Intent& i) {
  char line[kLongestIntent + 1];
  if (i.run == Intent::Run::Create) {
    std::snprintf(line, sizeof line, kCreateFormat, i.headerLength, i.indexLength);
  } else if (i.dataLength < 0) {
    return kImportMakingData;
  } else {
    std::snprintf(line, sizeof line, kImportFormat, i.dataLength);
  }
  return line;
}

std::optional<Intent> parsed(const std::string& bytes) {
  Intent i;
  long a = 0, b = 0;
  if (bytes == kImportMakingData) return i;
  if (std::sscanf(bytes.c_str(), kCreateScan, &a, &b) == 2) {
    i = {Intent::Run::Create, -1, a, b};
  } else if (std::sscanf(bytes.c_str(), kImportScan, &a) == 1) {
    i.dataLength = a;
  } else {
    return std::nullopt;
  }
  if (a < 0 || b < 0 || textOf(i) != bytes) return std::nullopt;
  return i;
}

uid_t ownerOf(const RecordFile& f) {
  struct stat st {};
  if (f.calls->fstat(f.fd.get(), &st) != 0) fail(errno, site::DataOpen, f.path);
  return st.st_uid;
}

}  // namespace

std::string intentPath(const std::string& dataPath) { return dataPath + ".INTENT"; }

RecordFile writeIntent(const std::string& dataPath, const Intent& intent, const std::string& like, FileCalls& calls) {
  const std::string path = intentPath(dataPath);
  RecordFile f;
  if (!like.empty()) {
    NewFile made = makeNewFile(path, like, FileRole::Data, calls);
    if (made.lock == LockResult::InUse) fail(EEXIST, site::DataOpen, path);  // a run of its own holds one
    f = std::move(made.file);
  } else {
    f = createRecordFile(path, 1, FileRole::Data, calls);
  }
  try {
    if (like.empty()) lockDatabase(f, LockKind::Exclusive);  // made new just now: no one else holds it
    fillSideFile(f, textOf(intent));
  } catch (const Failure&) {
    calls.unlink(f.path.c_str());  // nothing was done yet; the failure told is the write's
    throw;
  }
  return f;
}

void removeIntent(RecordFile& f) {
  if (f.calls->unlink(f.path.c_str()) != 0 && errno != ENOENT) fail(errno, site::DataWrite, f.path);
  syncDirectoryOf(*f.calls, f.path, FileRole::Data);
  closeRecordFile(f);
}

FoundIntent findIntent(const std::string& dataPath, uid_t databaseOwner, bool toUndo, FileCalls& calls) {
  FoundIntent found;
  const std::string path = intentPath(dataPath);  // the data file's name as found, or as it is to be made
  found.file = toUndo ? openExistingRecordFile(path, 1, FileRole::Data, calls)
                      : openRecordFileForReading(path, 1, FileRole::Data, calls);
  if (found.file.missing) return found;
  found.owner = ownerOf(found.file);
  if (!trustedOwner(found.owner, databaseOwner)) fail(failure_code::ForeignIntent, site::DataOpen, path);
  if (lockDatabase(found.file, toUndo ? LockKind::Exclusive : LockKind::Shared) == LockResult::InUse) {
    found.inUse = true;
    return found;
  }
  found.intent = parsed(readWholeFile(found.file, kLongestIntent + 1));
  return found;
}

}  // namespace tablorix
