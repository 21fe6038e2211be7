#include "dbfiles/index_audit.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

EntryFault stateFault(const FieldTable& fields, const IndexTable& index, std::string_view entry, std::string_view record) {
  const RecordState state = recordState(record);
  if (isDeleted(entry)) return state == RecordState::Live ? EntryFault::DeletedOverLive : EntryFault::None;
  if (state == RecordState::Deleted) return EntryFault::LiveOverDeleted;
  if (state == RecordState::Unwritten) return EntryFault::LiveOverUnwritten;
  return isKeyOfRecord(fields, entry.substr(0, static_cast<size_t>(index.keyLength)), record) ? EntryFault::None
                                                                                             : EntryFault::StaleKey;
}

// The layout probe takes an index as Decimal only when the number part of its record 1 is four
// digits. Record 1 of a mended index may be another entry than the old one's, or the end
// marker: its number part is written as the program writes one.
void readsAsDecimal(IndexTable& t) {
  const size_t at = static_cast<size_t>(t.keyLength);
  const std::string_view number = std::string_view(t.entries).substr(at, 4);
  if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  const Text canonical = t.endPos == 1 ? Text("0000") : entryNumberPart(t, entryRecordNumber(t, entryAt(t, 1)));
  t.entries.replace(at, 4, canonical);
}

}  // namespace

RecordState recordState(std::string_view record) {
  if (isDeletedRecord(record)) return RecordState::Deleted;
  return isUnwrittenRecord(record) ? RecordState::Unwritten : RecordState::Live;
}

bool isDeletedRecord(std::string_view record) { return !record.empty() && record[0] == kDeletedMarker; }

bool isUnwrittenRecord(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return c == '\0'; });
}

namespace {

// The key pair of field i, from what the record holds of it, blanks for what it lacks.
void keyPairInto(char* out, const FieldTable& fields, std::string_view record, int i) {
  const FieldDef& f = fieldAt(fields, i);
  const size_t at = static_cast<size_t>(f.start - 1);
  const size_t held = std::min(static_cast<size_t>(std::clamp(f.width, 0, 2)), at < record.size() ? record.size() - at : 0);
  entryKeyPairInto(out, std::string_view(record.data() + std::min(at, record.size()), held), i);
}

// Writes the key part into out, 2 * fields.count bytes.
// In a whole record, a field of two characters or more after the first gives its first two as
// they stand, copied without the general case's bounds, which the check does for every field
// of every record.
void keyOfRecordInto(char* out, const FieldTable& fields, std::string_view record) {
  if (fields.count < 1) return;
  keyPairInto(out, fields, record, 1);
  const bool whole = record.size() >= static_cast<size_t>(fields.recordLength);
  for (int i = 2; i <= fields.count; ++i) {
    char* pair = out + 2 * (i - 1);
    const FieldDef& f = fieldAt(fields, i);
    if (whole && f.width >= 2) {
      std::memcpy(pair, record.data() + (f.start - 1), 2);
    } else {
      keyPairInto(pair, fields, record, i);
    }
  }
}

}  // namespace

Text keyOfRecord(const FieldTable& fields, std::string_view record) {
  Text key(2 * static_cast<size_t>(fields.count), ' ');
  keyOfRecordInto(key.data(), fields, record);
  return key;
}

bool isKeyOfRecord(const FieldTable& fields, std::string_view key, std::string_view record) {
  char made[2 * kMaxFields];
  const size_t length = 2 * static_cast<size_t>(std::clamp(fields.count, 0, kMaxFields));
  if (key.size() != length || fields.count > kMaxFields) return key == keyOfRecord(fields, record);
  keyOfRecordInto(made, fields, record);
  return key == std::string_view(made, length);
}

DataRecords::DataRecords(const FieldTable& fields, std::string_view data)
    : data_(data), size_(static_cast<long>(data.size())), length_(fields.recordLength) {}

DataRecords::DataRecords(const FieldTable& fields, const RecordFile& file)
    : file_(&file), size_(fileLength(file)), length_(fields.recordLength) {}

long DataRecords::count() const { return (size_ + length_ - 1) / length_; }

long DataRecords::partialBytes() const { return size_ % length_; }

std::string_view DataRecords::at(long n) {
  if (file_ == nullptr) return recordIn(data_, n, static_cast<int>(length_), padded_);
  if (n < first_ || n >= first_ + held_) readFrom(n);
  return std::string_view(block_).substr(static_cast<size_t>((n - first_) * length_), static_cast<size_t>(length_));
}

void DataRecords::readFrom(long n) {
  const bool onward = held_ == 0 || n == first_ + held_;
  first_ = n;
  held_ = std::max(1L, (onward ? kBlockBytes : kJumpBytes) / length_);
  block_.resize(static_cast<size_t>(held_ * length_));
  readRecordsInto(*file_, n, block_);
  // What stands past the data's length (end-of-file marks) reads as code 0, as past the file's end.
  const long from = (n - 1) * length_;
  if (from + held_ * length_ > size_)
    std::fill(block_.begin() + std::clamp(size_ - from, 0L, held_ * length_), block_.end(), '\0');
}

bool namesNoRecord(EntryFault f) {
  return f == EntryFault::NoNumber || f == EntryFault::BelowOne || f == EntryFault::PastTheData ||
         f == EntryFault::NamedBefore;
}

IndexAudit auditIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data) {
  IndexAudit audit;
  audit.records = data.count();
  std::vector<int> namedBy(static_cast<size_t>(audit.records) + 1, 0);
  for (int p = 1; p < index.endPos; ++p) {
    const std::string_view e = entryAt(index, p);
    if (isDeleted(e)) ++audit.deleted;
    EntryAudit a{p};
    try {
      a.record = entryRecordNumber(index, e);
    } catch (const Failure&) {
      a.fault = EntryFault::NoNumber;
    }
    if (a.fault == EntryFault::None && a.record < 1) a.fault = EntryFault::BelowOne;
    if (a.fault == EntryFault::None && a.record > audit.records) a.fault = EntryFault::PastTheData;
    if (a.fault == EntryFault::None) {
      if (!isDeleted(e)) ++audit.live;
      int& first = namedBy[static_cast<size_t>(a.record)];
      if (first != 0) {
        a.fault = EntryFault::NamedBefore;
        a.namedFirstBy = first;
      } else {
        first = p;
        a.fault = stateFault(fields, index, e, data.at(a.record));
      }
    }
    if (a.fault != EntryFault::None) audit.faults.push_back(a);
  }
  for (long n = 1; n <= audit.records; ++n)
    if (namedBy[static_cast<size_t>(n)] == 0) audit.unnamed.push_back(n);
  return audit;
}

IndexTable mendedIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data, const IndexAudit& audit) {
  IndexTable t = makeIndexTable(fields.count, index.layout);
  const size_t keyLength = static_cast<size_t>(t.keyLength);
  auto fault = audit.faults.begin();
  for (int p = 1; p < index.endPos; ++p) {
    Text e(entryAt(index, p));
    const bool faulty = fault != audit.faults.end() && fault->position == p;
    const EntryAudit a = faulty ? *fault++ : EntryAudit{p};
    if (namesNoRecord(a.fault)) continue;
    if (a.fault == EntryFault::StaleKey || a.fault == EntryFault::DeletedOverLive)
      e.replace(0, keyLength, keyOfRecord(fields, data.at(a.record)));
    if (a.fault == EntryFault::LiveOverDeleted || a.fault == EntryFault::LiveOverUnwritten) e[0] = kDeletedMarker;
    t.entries += e;
  }
  for (const long n : audit.unnamed) {
    const bool live = recordState(data.at(n)) == RecordState::Live;
    Text key = live ? keyOfRecord(fields, data.at(n)) : Text(keyLength, ' ');
    if (!live) key[0] = kDeletedMarker;
    t.entries += key + entryNumberPart(t, static_cast<int>(n));
  }
  t.entries += entryAt(index, index.endPos);
  t.endPos = static_cast<int>(t.entries.size() / static_cast<size_t>(t.entryLength));
  t.fileEndPos = t.endPos;
  if (t.layout == IndexLayout::Decimal) readsAsDecimal(t);
  return t;
}

}  // namespace tablorix
