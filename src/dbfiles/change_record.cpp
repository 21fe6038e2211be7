/*
 * Turns a change record into journal text and reads it back, judging how much of it was written
 * whole. The text is a first line, lines for header, data and index, a "described" line with their
 * checksum, then the raw entries and a commit trailer. describedText gives the part up to the
 * checksum, and commitTrailer closes it over the entries. parseChangeRecord rebuilds both with the
 * same formats and compares bytes, so a change to a format changes what is accepted as well.
 */
#include "dbfiles/change_record.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tablorix {

namespace {

constexpr const char* kFirstLine = "TABLORIX CHANGE\r\n";
constexpr const char* kDescribedFormat = "described %016" PRIx64 "\r\n";
// Must match the format: 10 characters, 16 hex digits and the line end, 28 in all. The parser
// finds the entries by it.
constexpr size_t kDescribedLength = 28;
constexpr const char* kTrailerFormat = "\r\nTABLORIX COMMIT %010zu %016" PRIx64 "\r\n";
// 2 + 16 + 10 + 1 + 16 + 2 characters; the parser counts it back from the end of the file.
constexpr size_t kTrailerLength = 47;
constexpr long kLongestDescription = 256;

}  // namespace

// Passing an earlier result as h continues it, so the checksum of two pieces in turn equals that
// of the pieces joined.
std::uint64_t changeChecksum(std::string_view bytes, std::uint64_t h) {
  for (const char c : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed and give
    // another checksum.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

namespace {

std::string numbered(const char* format, long n) {
  char line[64];
  std::snprintf(line, sizeof line, format, n);
  return line;
}

// APPENDED and the line end.
std::string appended(const ChangeRecord& r) { return std::to_string(r.appendedLength) + "\r\n"; }

// The lines between the first and "described", in this order.
Text fileLines(const ChangeRecord& r) {
  Text lines;
  using H = ChangeRecord::Header;
  using D = ChangeRecord::Data;
  using I = ChangeRecord::Index;
  if (r.header == H::Make) lines += numbered("header make %ld\r\n", r.headerLength);
  if (r.header == H::Replace) lines += numbered("header replace %ld\r\n", r.headerBackup);
  if (r.data == D::Append) lines += numbered("data append %ld ", r.dataLength) + appended(r);
  if (r.data == D::Make) lines += "data make " + appended(r);
  if (r.data == D::Replace) lines += numbered("data replace %ld\r\n", r.dataBackup);
  if (r.index == I::Entries) lines += numbered("index entries %ld\r\n", r.indexBackup);
  if (r.index == I::Whole) lines += numbered("index whole %ld\r\n", r.indexBackup);
  if (r.index == I::Make) lines += "index make\r\n";
  return lines;
}

// Reads the file lines back; false for any line this program does not write.
bool readFileLines(std::string_view lines, ChangeRecord& r) {
  while (!lines.empty()) {
    const size_t end = lines.find("\r\n");
    // A last line without its line end is refused, not read as a shorter number.
    if (end == std::string_view::npos) return false;
    const std::string line(lines.substr(0, end));
    lines.remove_prefix(end + 2);
    long n = 0, count = 0;
    char word[16] = {};
    if (std::sscanf(line.c_str(), "data make %ld", &count) == 1) {
      r.data = ChangeRecord::Data::Make;
      r.appendedLength = count;
    } else if (std::sscanf(line.c_str(), "data append %ld %ld", &n, &count) == 2) {
      r.data = ChangeRecord::Data::Append;
      r.dataLength = n;
      r.appendedLength = count;
    } else if (line == "index make") {
      r.index = ChangeRecord::Index::Make;
    } else if (std::sscanf(line.c_str(), "header %15s %ld", word, &n) == 2 && n >= 0) {
      // Any word but "make" counts as replace here; parseChangeRecord refuses a wrong one when it
      // compares the rebuilt text.
      r.header = std::strcmp(word, "make") == 0 ? ChangeRecord::Header::Make : ChangeRecord::Header::Replace;
      (r.header == ChangeRecord::Header::Make ? r.headerLength : r.headerBackup) = n;
    } else if (std::sscanf(line.c_str(), "data replace %ld", &n) == 1) {
      r.data = ChangeRecord::Data::Replace;
      r.dataBackup = n;
    } else if (std::sscanf(line.c_str(), "index %15s %ld", word, &n) == 2 && n >= 0) {
      r.index = std::strcmp(word, "entries") == 0 ? ChangeRecord::Index::Entries : ChangeRecord::Index::Whole;
      r.indexBackup = n;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string changeRecordPath(const std::string& indexPath) { return indexPath + ".JOURNAL"; }

Text describedText(const ChangeRecord& r) {
  const Text described = kFirstLine + fileLines(r);
  char line[kDescribedLength + 1];
  std::snprintf(line, sizeof line, kDescribedFormat, changeChecksum(described));
  return described + line;
}

Text commitTrailer(std::string_view described, std::string_view entries) {
  char line[kTrailerLength + 1];
  std::snprintf(line, sizeof line, kTrailerFormat, entries.size(), changeChecksum(entries, changeChecksum(described)));
  return line;
}

Text committedText(const ChangeRecord& r) {
  const Text described = describedText(r);
  return described + r.entries + commitTrailer(described, r.entries);
}

// Counts a record of index entries alone; header or data lines would add to it.
long changeRecordLength(long entryBytes) {
  ChangeRecord indexAlone;
  indexAlone.index = ChangeRecord::Index::Entries;
  return static_cast<long>(describedText(indexAlone).size()) + entryBytes + static_cast<long>(kTrailerLength);
}

// Callers must go by the state: the record can be partly filled when the text is refused.
ReadRecord parseChangeRecord(const Text& bytes) {
  ReadRecord read;
  const std::string_view all = bytes;
  const size_t first = std::strlen(kFirstLine);
  const size_t described = all.find("described ");
  if (!all.starts_with(kFirstLine) || described == std::string_view::npos ||
      all.size() < described + kDescribedLength || described > static_cast<size_t>(kLongestDescription))
    return read;
  if (!readFileLines(all.substr(first, described - first), read.record)) return read;
  // Catches what the scans let through, such as lines out of order, repeated, or with extra text
  // after a number.
  if (describedText(read.record) != all.substr(0, described + kDescribedLength)) return read;
  read.state = JournalState::Described;
  const size_t entriesAt = described + kDescribedLength;
  if (all.size() < entriesAt + kTrailerLength) return read;
  // Entries may hold any bytes, so the trailer is taken from the end, not searched for. With 64
  // bytes of entries, it must start at entriesAt + 64 and state 0000000064.
  const std::string_view before = all.substr(0, all.size() - kTrailerLength);
  char line[kTrailerLength + 1];
  std::snprintf(line, sizeof line, kTrailerFormat, before.size() - entriesAt, changeChecksum(before));
  // A trailer cut short or followed by more bytes leaves the state at Described, with no entries
  // handed over.
  if (all.substr(before.size()) != line) return read;
  read.record.entries = Text(before.substr(entriesAt));
  read.state = JournalState::Committed;
  return read;
}

}  // namespace tablorix
