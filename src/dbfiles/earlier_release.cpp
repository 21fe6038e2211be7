#include "dbfiles/earlier_release.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/index_file.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

// The earlier journal's trailer: the length of the entries in ten digits, their checksum in sixteen.
constexpr const char* kJournalTrailer = "\r\nTABLORIX JOURNAL %010zu %016" PRIx64 "\r\n";
constexpr size_t kJournalTrailerLength = 48;

// The intent's one line, its numbers of a fixed width, so that one cut short never reads whole.
constexpr const char* kImportIntent = "TABLORIX INTENT import %010ld\r\n";
constexpr const char* kImportMakingData = "TABLORIX INTENT import, making the data file\r\n";
constexpr const char* kCreateIntent = "TABLORIX INTENT create %010ld %010ld\r\n";
constexpr long kLongestIntent = 64;

std::string intentPath(const DatabaseFileNames& files) { return files.data + ".INTENT"; }
std::string packedPath(const DatabaseFileNames& files) { return files.index + ".PACKED"; }

std::string printed(const char* format, long a, long b = 0) {
  char line[kLongestIntent + 1];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

// The intent read back: the line must be the one its numbers give.
void readIntent(const std::string& line, EarlierRun& run) {
  long a = 0, b = 0;
  ChangeRecord undo;
  if (line == kImportMakingData) {
    undo.data = ChangeRecord::Data::Make;
  } else if (std::sscanf(line.c_str(), "TABLORIX INTENT create %10ld %10ld", &a, &b) == 2 && a >= 0 && b >= 0 &&
             printed(kCreateIntent, a, b) == line) {
    run.create = true;
    undo.header = ChangeRecord::Header::Make;
    undo.headerLength = a;
    run.indexLength = b;
  } else if (std::sscanf(line.c_str(), "TABLORIX INTENT import %10ld", &a) == 1 && a >= 0 &&
             printed(kImportIntent, a) == line) {
    undo.data = ChangeRecord::Data::Append;
    undo.dataLength = a;  // how much it appended is not told: what is cut is always kept first
  } else {
    return;
  }
  run.undo = undo;
}

// A file of the earlier run's own at path: a plain file of the user running the program, root
// or the database's owner. Another's is refused with code.
bool leftByTheRun(const std::string& path, uid_t owner, FailureCode code, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    fail(errno, site::IndexOpen, path);
  }
  if (!S_ISREG(st.st_mode) || !trustedOwner(st.st_uid, owner)) fail(code, site::IndexOpen, path);
  return true;
}

void removeSynced(const std::string& path, FileCalls& calls) {
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::DataWrite, path);
  syncDirectoryOf(calls, path, FileRole::Data);
}

// A file a --create made: only a plain file of the run's user, no longer than the run made it.
void removeCreated(const std::string& path, long madeLength, uid_t madeBy, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_uid != madeBy || st.st_size > madeLength) return;
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::DataWrite, path);
}

// The intent removed, which ends the run; the lock goes with the descriptor.
void closeIntent(EarlierRun& run) {
  removeSynced(run.intent.path, *run.intent.calls);
  closeRecordFile(run.intent);
  run.intent.missing = true;
}

// Whether the packed index names every record of the data file in place once, each as it
// stands: then that data file is the pack's own.
bool packedIndexFits(const DatabaseFileNames& files, FileCalls& calls) {
  try {
    const FieldTable fields = readFieldTable(files.header, calls);
    if (!hasAcceptedFieldCount(fields) || firstBadWidth(fields)) return false;
    RecordFile packed = openRecordFileForReading(packedPath(files), 0, FileRole::Index, calls);
    IndexTable index = makeIndexTable(fields.count, probeIndexLayout(packed, fields.count, IndexLayout::Decimal));
    struct NoOne final : IndexLoadProgress {
      void entriesRead(int) override {}
    } progress;
    if (loadIndexTable(packed, index, progress) != IndexLoad::Complete) return false;
    const RecordFile data = openRecordFileForReading(files.data, fields.recordLength, FileRole::Data, calls);
    if (data.missing) return false;
    DataRecords records(fields, data);
    const IndexAudit audit = auditIndex(fields, index, records);
    return audit.faults.empty() && audit.unnamed.empty() && records.partialBytes() == 0;
  } catch (const Failure&) {
    return false;
  }
}

// The stopped pack put in place: its new data file renamed in, its index written into the index
// file, then the marker removed. A power cut on the way leaves the marker, and the next open
// finds the data file in place fitting the packed index and writes it again.
void finishPack(const DatabaseFileNames& files, RecordFile& index, std::vector<std::string>& said) {
  FileCalls& calls = *index.calls;
  const std::string packed = packedPath(files), name = lastPathPart(packed);
  const bool newData = leftByTheRun(newFilePath(files.data), ownerOfDatabase(index), failure_code::ForeignPack, calls);
  if (!newData && !packedIndexFits(files, calls)) {
    // The pack's data file is gone: the database stays as it was, and the pack's index is kept.
    const long n = nextBackupNumber(packed, FileRole::Index, calls);
    keepAsBackup(packed, n, FileRole::Index, calls, BackupKind::Copy);
    syncDirectoryOf(calls, packed, FileRole::Index);
    removeSynced(packed, calls);
    said.push_back("a pack cut short was not finished, as the data file it was made for is gone: its index is kept as " +
                   lastPathPart(backupName(packed, n)) + " (" + name + ")");
    return;
  }
  ChangeRecord r;
  r.data = ChangeRecord::Data::Replace;
  r.index = ChangeRecord::Index::Whole;
  const RecordFile bytes = openRecordFileForReading(packed, 1, FileRole::Index, calls);
  r.entries = readWholeFile(bytes, kIndexSlots * (2L * kMaxFields + 4) + 1);
  finishChange(files, r, index);
  removeSynced(packed, calls);
  said.push_back("a change cut short after its commit point was finished (" + name + ")");
}

}  // namespace

std::optional<Text> earlierJournalEntries(std::string_view bytes) {
  if (bytes.size() < kJournalTrailerLength) return std::nullopt;
  const std::string_view entries = bytes.substr(0, bytes.size() - kJournalTrailerLength);
  char line[kJournalTrailerLength + 1];
  std::snprintf(line, sizeof line, kJournalTrailer, entries.size(), changeChecksum(entries));
  if (bytes.substr(entries.size()) != line) return std::nullopt;
  return Text(entries);
}

EarlierRun findEarlierRun(const DatabaseFileNames& files, const RecordFile& index, bool toSettle,
                          bool journalOfThisRelease) {
  FileCalls& calls = *index.calls;
  const uid_t owner = ownerOfDatabase(index);
  EarlierRun run;
  const std::string path = intentPath(files);
  run.intent = toSettle ? openExistingRecordFile(path, 1, FileRole::Data, calls)
                        : openRecordFileForReading(path, 1, FileRole::Data, calls);
  if (!run.intent.missing) {
    struct stat st {};
    if (calls.fstat(run.intent.fd.get(), &st) != 0) fail(errno, site::DataOpen, path);
    if (!trustedOwner(st.st_uid, owner)) fail(failure_code::ForeignIntent, site::DataOpen, path);
    run.madeBy = st.st_uid;
    if (lockDatabase(run.intent, toSettle ? LockKind::Exclusive : LockKind::Shared) == LockResult::InUse) {
      run.inUse = true;
      return run;
    }
    readIntent(readWholeFile(run.intent, kLongestIntent + 1), run);
  }
  if (journalOfThisRelease) return run;
  run.packed = leftByTheRun(packedPath(files), owner, failure_code::ForeignPack, calls);
  if (run.packed) return run;
  for (const std::string& left : {newFilePath(files.index), newFilePath(files.data)}) {
    struct stat st {};
    if (calls.lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode) && trustedOwner(st.st_uid, owner))
      run.leftovers.push_back(left);
  }
  return run;
}

PendingChange pendingEarlierRun(const DatabaseFileNames& files, const EarlierRun& run) {
  if (run.inUse) return {Settlement::InUse, run.intent.path, {}};
  if (!run.intent.missing) {
    if (run.create) return {Settlement::Created, run.intent.path, {}};
    return {Settlement::TakenBack, run.intent.path, run.undo.value_or(ChangeRecord{})};
  }
  if (run.packed) return {Settlement::Finished, packedPath(files), {}};
  if (!run.leftovers.empty()) return {Settlement::TakenBack, run.leftovers.front(), {}};
  return {};
}

void dropEarlierIntent(EarlierRun& run) {
  if (!run.intent.missing) closeIntent(run);
}

Settlement settleEarlierRun(const DatabaseFileNames& files, EarlierRun& run, RecordFile& index,
                            std::vector<std::string>& said) {
  FileCalls& calls = *index.calls;
  Settlement settled = Settlement::None;
  if (!run.intent.missing && run.undo) {
    const std::string intent = lastPathPart(run.intent.path);
    if (run.create) {
      index.fd.close();  // the index the run made goes with the rest
      removeCreated(files.header, run.undo->headerLength, run.madeBy, calls);
      removeCreated(files.index, run.indexLength, run.madeBy, calls);
      removeCreated(files.data, 0, run.madeBy, calls);
      syncDirectoryOf(calls, files.index, FileRole::Index);
      said.push_back("a --create cut short was taken back: the files it made are removed (" + intent + ")");
      settled = Settlement::Created;
    } else {
      std::vector<std::string> undone;
      takeBackChange(files, *run.undo, index, nullptr, TakeBack::CutShortRun, undone);
      std::string text = "a change cut short before its commit point was taken back";
      for (const std::string& u : undone) text += "; " + u;
      said.push_back(text + " (" + intent + ")");
      settled = Settlement::TakenBack;
    }
  }
  if (!run.intent.missing) closeIntent(run);  // last: while it stands, the next open takes the run back
  if (settled == Settlement::Created) return settled;
  if (run.packed) {
    finishPack(files, index, said);
    return Settlement::Finished;
  }
  for (const std::string& left : run.leftovers) {
    removeMadeFile(left, LONG_MAX, ownerOfDatabase(index), calls);
    syncDirectoryOf(calls, left, FileRole::Data);
    said.push_back(lastPathPart(left) + ", of a change cut short before its commit point, removed");
    settled = settled == Settlement::None ? Settlement::TakenBack : settled;
  }
  return settled;
}

}  // namespace tablorix
