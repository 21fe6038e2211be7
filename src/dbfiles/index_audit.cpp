/*
 * Compares an index with the data records in both directions and builds a corrected index from the
 * result. auditIndex walks the entries in order, notes which entry first names each record, and
 * lists the faulty entries and the records left unnamed. mendedIndex repeats that walk over the
 * same index, taking the faults in step, then adds entries for the unnamed records. Both get their
 * records through DataRecords, which serves them from memory or from a block read from the file,
 * and can keep chosen field values as records pass through.
 */
#include "dbfiles/index_audit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/failure.h"
#include "dbfiles/field_value.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

// The layout probe takes an index as Decimal only when the number part of its record 1 is four
// digits. Record 1 of a mended index may be another entry than the old one's, or the end
// marker: its number part is written as the program writes one.
void readsAsDecimal(IndexTable& t) {
  const size_t at = static_cast<size_t>(t.keyLength);
  const std::string_view number = std::string_view(t.entries).substr(at, 4);
  if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  // With endPos 1 the table holds nothing but the end marker, which has no record number to
  // rewrite, so zeros are put there.
  const Text canonical = t.endPos == 1 ? Text("0000") : entryNumberPart(t, entryRecordNumber(t, entryAt(t, 1)));
  t.entries.replace(at, 4, canonical);
}

}  // namespace

// An empty record counts as Unwritten: it has no first byte to carry the deletion mark, and the
// test for code 0 holds for no bytes at all.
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
  // At most two bytes, fewer where the field or the record ends sooner: a field starting at 10 in
  // a record of 10 bytes has at = 9 and gives one byte. A start past the record gives none, and
  // the pointer below is then held at the record's end.
  const size_t held = std::min(static_cast<size_t>(std::clamp(f.width, 0, 2)), at < record.size() ? record.size() - at : 0);
  entryKeyPairInto(out, std::string_view(record.data() + std::min(at, record.size()), held), i);
}

// Writes the key part into out, 2 * fields.count bytes.
void keyOfRecordInto(char* out, const FieldTable& fields, std::string_view record) {
  for (int i = 1; i <= fields.count; ++i) keyPairInto(out + 2 * (i - 1), fields, record, i);
}

// Where each field's key pair stands in a record, worked out once for every record an audit
// compares. Where every field is two characters wide or more, a whole record's pairs are the
// two bytes at each field's start (the first field's "\" aside), compared where they stand.
class KeyPlaces {
 public:
  explicit KeyPlaces(const FieldTable& fields) : fields_(fields) {
    const int count = std::clamp(fields.count, 0, kMaxFields);
    inPlace_ = fields.count == count;
    for (int i = 1; i <= count; ++i) {
      const FieldDef& f = fieldAt(fields, i);
      // Both bytes of the pair must lie in the record: with a record length of 80, a start of 79
      // passes (offsets 78 and 79) and 80 does not. One field that fails sends every comparison
      // through isKeyOfRecord.
      inPlace_ = inPlace_ && f.width >= 2 && f.start >= 1 && f.start < fields.recordLength;
      starts_[static_cast<size_t>(i - 1)] = static_cast<unsigned>(std::max(f.start - 1, 0));
    }
    keyLength_ = 2 * static_cast<size_t>(count);
  }

  bool isKeyOf(std::string_view key, std::string_view record) const {
    // The direct comparison below checks no bounds, so a key of another length or a record cut
    // short must leave here.
    if (!inPlace_ || key.size() != keyLength_ || record.size() < static_cast<size_t>(fields_.recordLength))
      return isKeyOfRecord(fields_, key, record);
    if (keyLength_ == 0) return true;
    const char* first = record.data() + starts_[0];
    unsigned differ = static_cast<unsigned char>(key[0] ^ (first[0] == kEndMarker ? kEndMarkerStandIn : first[0])) |
                      static_cast<unsigned char>(key[1] ^ first[1]);
    // Two fields a turn, and the last alone when the count is even.
    const char* keyPair = key.data() + 2;
    const unsigned* at = starts_.data() + 1;
    const unsigned* const end = starts_.data() + keyLength_ / 2;
    // With five fields, two turns cover fields 2 to 5. With four, one turn covers 2 and 3, and
    // field 4 is left for the line after the loop.
    for (; at + 1 < end; at += 2, keyPair += 4)
      differ |= (pairAt(keyPair) ^ pairAt(record.data() + at[0])) | (pairAt(keyPair + 2) ^ pairAt(record.data() + at[1]));
    if (at < end) differ |= pairAt(keyPair) ^ pairAt(record.data() + at[0]);
    return differ == 0;
  }

 private:
  static unsigned pairAt(const char* p) {
    std::uint16_t pair;
    // A field may start at an odd address, so the pair is copied rather than read through a cast
    // pointer. Byte order does not matter, as pairs are only tested for equality.
    std::memcpy(&pair, p, 2);
    return pair;
  }

  // Held by reference: the field table must outlive this object.
  const FieldTable& fields_;
  bool inPlace_ = false;
  size_t keyLength_ = 0;
  std::array<unsigned, kMaxFields> starts_{};
};

// A deleted entry fits a deleted or an unwritten record, and its key is not looked at. A live
// entry needs a live record, and only then are the keys compared.
EntryFault stateFault(const KeyPlaces& keys, std::string_view key, bool deleted, std::string_view record) {
  const RecordState state = recordState(record);
  if (deleted) return state == RecordState::Live ? EntryFault::DeletedOverLive : EntryFault::None;
  if (state == RecordState::Deleted) return EntryFault::LiveOverDeleted;
  if (state == RecordState::Unwritten) return EntryFault::LiveOverUnwritten;
  return keys.isKeyOf(key, record) ? EntryFault::None : EntryFault::StaleKey;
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
  // The buffer holds kMaxFields pairs; anything that does not fit it is compared through a key
  // built on the heap.
  if (key.size() != length || fields.count > kMaxFields) return key == keyOfRecord(fields, record);
  keyOfRecordInto(made, fields, record);
  return key == std::string_view(made, length);
}

DataRecords::DataRecords(const FieldTable& fields, std::string_view data)
    : data_(data), size_(static_cast<long>(data.size())), length_(fields.recordLength) {}

// The length is taken once, here. The file is only pointed to and must outlive this object.
DataRecords::DataRecords(const FieldTable& fields, const RecordFile& file)
    : file_(&file), size_(fileLength(file)), length_(fields.recordLength) {}

// Rounded up, so that a partial last record counts: 250 bytes in records of 100 make 3 records,
// with 50 partial bytes.
long DataRecords::count() const { return (size_ + length_ - 1) / length_; }

long DataRecords::partialBytes() const { return size_ % length_; }

// In memory, or read from the file when the block read last does not hold it.
std::string_view DataRecords::atElsewhere(long n) {
  if (file_ == nullptr) {
    const std::string_view record = recordIn(data_, n, static_cast<int>(length_), padded_);
    if (!kept_.fields.empty()) keep(n, record);
    return record;
  }
  // readFrom makes n the block's first record. The view points into block_, so it lasts only until
  // the next block is read.
  readFrom(n);
  return std::string_view(block_.data() + (n - first_) * length_, static_cast<size_t>(length_));
}

namespace {

// The most bytes a field's value can take: its width, within the record.
size_t widestValue(const FieldDef& f, int recordLength) {
  return static_cast<size_t>(f.width >= 0 ? std::min(f.width, recordLength) : recordLength);
}

}  // namespace

// Sets up one row per record, with the kept fields side by side. Widths of 20 and 5 give offsets 0
// and 20 and rows of 25 bytes, so record 3's second value starts at 3 * 25 + 20 = 95. Asking for
// the same fields again keeps what was gathered; other fields, or none, discard it.
void DataRecords::keepValues(const FieldTable& fields, std::span<const int> kept) {
  const auto same = [&] {
    if (kept.size() != kept_.fields.size()) return false;
    for (size_t i = 0; i < kept.size(); ++i) {
      const FieldDef& f = fieldAt(fields, kept[i]);
      if (f.start != kept_.fields[i].start || f.width != kept_.fields[i].width) return false;
    }
    return true;
  };
  if (!kept.empty() && same()) return;  // kept already
  kept_ = {};
  for (const int f : kept) kept_.fields.push_back(fieldAt(fields, f));
  for (const FieldDef& f : kept_.fields) {
    kept_.from.push_back(kept_.width);
    kept_.width += widestValue(f, fields.recordLength);
  }
  // Record numbers start at 1 and index the rows directly, so row 0 stays unused.
  const size_t records = static_cast<size_t>(count()) + 1;
  kept_.bytes.resize(records * kept_.width);
  kept_.size.resize(records * kept.size());
  kept_.state.assign(records, Kept::NotRead);
}

void DataRecords::keep(long n, std::string_view record) {
  // A block can run past the last record, and a record can come by more than once; both are passed
  // over here.
  if (n < 1 || static_cast<size_t>(n) >= kept_.state.size() || kept_.state[static_cast<size_t>(n)] != Kept::NotRead) return;
  const size_t k = kept_.fields.size();
  for (size_t i = 0; i < k; ++i) {
    const FieldDef& f = kept_.fields[i];
    const std::string_view value = fieldValueOf(f, record);
    std::memcpy(kept_.bytes.data() + static_cast<size_t>(n) * kept_.width + kept_.from[i], value.data(), value.size());
    kept_.size[static_cast<size_t>(n) * k + i] = static_cast<std::uint32_t>(value.size());
  }
  kept_.state[static_cast<size_t>(n)] = isDeletedRecord(record) ? Kept::Deleted : Kept::Live;
}

bool DataRecords::keptDeleted(long n) {
  // at(n) may return a record from a block read before keepValues was called, which kept nothing,
  // hence the keep here. If at(n) has already kept it, this one does nothing.
  if (kept_.state[static_cast<size_t>(n)] == Kept::NotRead) keep(n, at(n));
  return kept_.state[static_cast<size_t>(n)] == Kept::Deleted;
}

void DataRecords::readFrom(long n) {
  // The first read, or one that starts right after the last block, takes kBlockBytes; a jump
  // elsewhere takes kJumpBytes. After records 1 to 50, asking for 51 goes onward and asking for 90
  // is a jump.
  const bool onward = held_ == 0 || n == first_ + held_;
  first_ = n;
  // At least one record, even when a record is longer than the block.
  held_ = std::max(1L, (onward ? kBlockBytes : kJumpBytes) / length_);
  block_.resize(static_cast<size_t>(held_ * length_));
  readRecordsInto(*file_, n, block_);
  // What stands past the data's length (end-of-file marks) reads as code 0, as past the file's end.
  const long from = (n - 1) * length_;
  if (from + held_ * length_ > size_)
    std::fill(block_.begin() + std::clamp(size_ - from, 0L, held_ * length_), block_.end(), '\0');
  if (!kept_.fields.empty())
    for (long i = 0; i < held_; ++i)
      keep(n + i, std::string_view(block_.data() + i * length_, static_cast<size_t>(length_)));
}

// The faults for which mendedIndex drops the entry. An entry of kind NamedBefore does give an
// existing record, but an earlier entry already stands for it.
bool namesNoRecord(EntryFault f) {
  return f == EntryFault::NoNumber || f == EntryFault::BelowOne || f == EntryFault::PastTheData ||
         f == EntryFault::NamedBefore;
}

IndexAudit auditIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data) {
  IndexAudit audit;
  audit.records = data.count();
  // Holds the position of the entry that first named each record. Positions start at 1, so 0 means
  // unnamed.
  std::vector<int> namedBy(static_cast<size_t>(audit.records) + 1, 0);
  const KeyPlaces keys(fields);
  const size_t keyLength = static_cast<size_t>(index.keyLength), entryLength = static_cast<size_t>(index.entryLength);
  const bool decimal = index.layout == IndexLayout::Decimal;
  for (int p = 1; p < index.endPos; ++p) {
    const std::string_view e(index.entries.data() + static_cast<size_t>(p - 1) * entryLength, entryLength);
    const bool deleted = e[0] == kDeletedMarker;
    if (deleted) ++audit.deleted;
    EntryAudit a{p};
    // The quick reading serves Decimal entries of four plain digits; a negative result hands the
    // entry to entryRecordNumber, whose failure becomes a NoNumber fault instead of ending the
    // audit.
    a.record = decimal ? fourDigitNumber(e.data() + keyLength) : -1;
    if (a.record < 0) {
      try {
        a.record = entryRecordNumber(index, e);
      } catch (const Failure&) {
        a.record = 0;
        a.fault = EntryFault::NoNumber;
      }
    }
    if (a.fault == EntryFault::None && a.record < 1) a.fault = EntryFault::BelowOne;
    // These range checks must come before namedBy is indexed with the number.
    if (a.fault == EntryFault::None && a.record > audit.records) a.fault = EntryFault::PastTheData;
    if (a.fault == EntryFault::None) {
      if (!deleted) ++audit.live;
      int& first = namedBy[static_cast<size_t>(a.record)];
      // If entries 2 and 7 both name record 5, entry 7 is NamedBefore with namedFirstBy 2, and
      // only entry 2 is compared with the record.
      if (first != 0) {
        a.fault = EntryFault::NamedBefore;
        a.namedFirstBy = first;
      } else {
        first = p;
        a.fault = stateFault(keys, std::string_view(e.data(), keyLength), deleted, data.at(a.record));
      }
    }
    // Added in rising position, one at most for each entry, which mendedIndex relies on.
    if (a.fault != EntryFault::None) audit.faults.push_back(a);
  }
  for (long n = 1; n <= audit.records; ++n)
    if (namedBy[static_cast<size_t>(n)] == 0) audit.unnamed.push_back(n);
  return audit;
}

// The audit must be of this same index and data: its faults are matched by position and its record
// numbers are used unchecked.
IndexTable mendedIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data, const IndexAudit& audit) {
  IndexTable t = makeIndexTable(fields.count, index.layout);
  const size_t keyLength = static_cast<size_t>(t.keyLength);
  auto fault = audit.faults.begin();
  for (int p = 1; p < index.endPos; ++p) {
    Text e(entryAt(index, p));
    const bool faulty = fault != audit.faults.end() && fault->position == p;
    const EntryAudit a = faulty ? *fault++ : EntryAudit{p};
    if (namesNoRecord(a.fault)) continue;
    // The new key also overwrites the deletion mark in the first byte, so a deleted entry over a
    // live record becomes live again. The number part stays.
    if (a.fault == EntryFault::StaleKey || a.fault == EntryFault::DeletedOverLive)
      e.replace(0, keyLength, keyOfRecord(fields, data.at(a.record)));
    if (a.fault == EntryFault::LiveOverDeleted || a.fault == EntryFault::LiveOverUnwritten) e[0] = kDeletedMarker;
    t.entries += e;
  }
  // Entries for unnamed records go after the kept ones, in record order. Those for records that
  // are not live get a blank key with the deletion mark.
  for (const long n : audit.unnamed) {
    const bool live = recordState(data.at(n)) == RecordState::Live;
    Text key = live ? keyOfRecord(fields, data.at(n)) : Text(keyLength, ' ');
    if (!live) key[0] = kDeletedMarker;
    t.entries += key + entryNumberPart(t, static_cast<int>(n));
  }
  t.entries += entryAt(index, index.endPos);
  // The end marker is counted too: 8 entries with one dropped and two added make 9, and endPos is
  // 10.
  t.endPos = static_cast<int>(t.entries.size() / static_cast<size_t>(t.entryLength));
  t.fileEndPos = t.endPos;
  if (t.layout == IndexLayout::Decimal) readsAsDecimal(t);
  return t;
}

}  // namespace tablorix
