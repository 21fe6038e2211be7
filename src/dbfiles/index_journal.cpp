#include "dbfiles/index_journal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/failure.h"
#include "dbfiles/field_table.h"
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
  if (fstat(f.fd.get(), &st) != 0) fail(errno, site::IndexOpen, path);
  return st;
}

}  // namespace

std::string journalPath(const RecordFile& indexFile) { return indexFile.path + ".JOURNAL"; }

void writeJournal(const RecordFile& indexFile, const Text& entries) {
  FileCalls& calls = *indexFile.calls;
  const std::string path = journalPath(indexFile);
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, site::IndexWrite, path);  // a stale one
  try {
    RecordFile journal = createRecordFile(path, 1, FileRole::Index, calls);
    if (calls.fchmod(journal.fd.get(), statusOf(indexFile, indexFile.path).st_mode & 0666) != 0)
      fail(errno, site::IndexWrite, path);
    const Text bytes = entries + trailerFor(entries);
    checkBeforeWrite(journal, 1, bytes);
    writeFromStart(journal, bytes);
    syncRecordFile(journal);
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

void finishCutShortRewrite(RecordFile& indexFile) {
  const Journal journal = readJournal(indexFile);
  if (journal.state == JournalState::None) return;
  if (journal.state == JournalState::Complete) {
    checkBeforeWrite(indexFile, 1, journal.entries);
    writeFromStart(indexFile, journal.entries);
    syncRecordFile(indexFile);
  }
  removeJournal(indexFile);
}

}  // namespace tablorix
