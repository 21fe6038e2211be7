#include "dbfiles/index_journal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/failure.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_table.h"
#include "dbfiles/kept_copy.h"

namespace tablorix {

namespace {

// "\r\nTABLORIX JOURNAL ", ten digits of the length of the entries, a blank, sixteen hex digits
// of their FNV-1a checksum, "\r\n".
constexpr const char* kTrailerFormat = "\r\nTABLORIX JOURNAL %010zu %016" PRIx64 "\r\n";
constexpr size_t kTrailerLength = 48;
// No journal of this program is longer.
constexpr long kLongestJournal = kIndexSlots * (2L * kMaxFields + 4) + static_cast<long>(kTrailerLength);

std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

Text trailerFor(std::string_view entries) {
  char line[kTrailerLength + 1];
  std::snprintf(line, sizeof line, kTrailerFormat, entries.size(), checksum(entries));
  return line;
}

struct stat statusOf(const RecordFile& f, const std::string& path) {
  struct stat st {};
  if (f.calls->fstat(f.fd.get(), &st) != 0) fail(errno, site::IndexOpen, path);
  return st;
}

}  // namespace

std::string journalPath(const RecordFile& indexFile) { return indexFile.path + ".JOURNAL"; }

long journalLength(long entryBytes) { return entryBytes + static_cast<long>(kTrailerLength); }

namespace {

// The journal's bytes into f, with the index file's permission bits, synced. The room runs on
// past the journal: the file cut to the journal's length gives those blocks back to the disk,
// for what the index file grows by.
void fillJournal(RecordFile& f, const RecordFile& indexFile, const Text& bytes, bool inRoom) {
  if (f.calls->fchmod(f.fd.get(), statusOf(indexFile, indexFile.path).st_mode & 0666) != 0)
    fail(errno, site::IndexWrite, f.path);
  checkBeforeWrite(f, 1, bytes);
  writeFromStart(f, bytes);
  if (inRoom) setFileLength(f, static_cast<long>(bytes.size()));
  syncRecordFile(f);
}

}  // namespace

void writeJournal(const RecordFile& indexFile, const Text& entries, RecordFile* room) {
  FileCalls& calls = *indexFile.calls;
  const std::string path = journalPath(indexFile);
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::IndexWrite, path);  // a stale one
  const Text bytes = entries + trailerFor(entries);
  try {
    if (room != nullptr && room->fd.isOpen()) {
      // Written whole under the room's name, which is no journal's, and only then named the
      // journal: until that rename the next open finds no rewrite begun.
      fillJournal(*room, indexFile, bytes, true);
      renameFile(room->path, path, FileRole::Index, calls);
      closeRecordFile(*room);
      room->path.clear();
      syncDirectoryOf(calls, path, FileRole::Index);
    } else {
      RecordFile journal = createRecordFile(path, 1, FileRole::Index, calls);
      fillJournal(journal, indexFile, bytes, false);
    }
  } catch (const Failure& x) {
    if (x.code != EEXIST) calls.unlink(path.c_str());  // a name taken meanwhile is not the program's
    throw;
  }
}

void removeJournal(const RecordFile& indexFile) {
  const std::string path = journalPath(indexFile);
  if (indexFile.calls->unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return;
    fail(errno, site::IndexWrite, path);
  }
  syncDirectoryOf(*indexFile.calls, path, FileRole::Index);
}

Journal readJournal(const RecordFile& indexFile) {
  const std::string path = journalPath(indexFile);
  const RecordFile journal = openRecordFileForReading(path, 1, FileRole::Index, *indexFile.calls);
  if (journal.missing) return {};
  if (!trustedOwner(statusOf(journal, path).st_uid, statusOf(indexFile, indexFile.path).st_uid))
    fail(failure_code::ForeignJournal, site::IndexOpen, path);
  Text bytes = readWholeFile(journal, kLongestJournal + 1);
  if (bytes.size() < kTrailerLength || bytes.size() > static_cast<size_t>(kLongestJournal))
    return {JournalState::Incomplete, {}};
  const std::string_view entries = std::string_view(bytes).substr(0, bytes.size() - kTrailerLength);
  if (bytes.compare(entries.size(), kTrailerLength, trailerFor(entries)) != 0) return {JournalState::Incomplete, {}};
  bytes.resize(entries.size());
  return {JournalState::Complete, std::move(bytes)};
}

void copyJournalIntoIndex(RecordFile& indexFile, const Text& entries) {
  checkBeforeWrite(indexFile, 1, entries);
  writeFromStart(indexFile, entries);
  syncRecordFile(indexFile);
}

}  // namespace tablorix
