#pragma once
// How an index and its data file pair up: which record each entry names and whether it agrees
// with it, and which records no entry names. The check reports it, the export refuses an index
// whose rows would be wrong, repair and pack mend it. In a sound database every data record is
// named by exactly one entry, so that the next record added takes the slot just past the data.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "dbfiles/field_table.h"
#include "dbfiles/record_file.h"
#include "dbfiles/index_table.h"

namespace tablorix {

// What a data record holds: a record, the deleted kind ("/" first, as the program writes its
// deleted fill and as the browse cycle passes over it), or a hole never written (only code 0).
enum class RecordState { Live, Deleted, Unwritten };
RecordState recordState(std::string_view record);
bool isDeletedRecord(std::string_view record);
bool isUnwrittenRecord(std::string_view record);

// The key part adding gives a record: two characters of each field, as setEntryKeys makes them.
Text keyOfRecord(const FieldTable& fields, std::string_view record);
// Whether key is that key part, compared where both stand.
bool isKeyOfRecord(const FieldTable& fields, std::string_view key, std::string_view record);

// The records of a data file by number, 1..count(), a last one cut short included, which reads
// on as code 0, and so does a record past the end. The data is in memory, or read from the file
// a block at a time, so that no more than a block of a data file of megabytes is in memory
// however it is read (mapped, the kernel of this machine would keep megabytes resident for a
// byte read). A view of a record lasts until the next call.
class DataRecords {
 public:
  DataRecords(const FieldTable& fields, std::string_view data);
  // The file up to its end-of-file marks (fileLength), read when its records are.
  DataRecords(const FieldTable& fields, const RecordFile& file);
  long count() const;
  long bytes() const { return size_; }
  // Reads no further than the first bytes of the data (a pending change's rows left out).
  void keepTo(long bytes) { size_ = std::min(size_, bytes); }
  // The bytes of a last record cut short that the file holds; 0 when every record is whole.
  long partialBytes() const;
  std::string_view at(long n) {
    if (file_ == nullptr || n < first_ || n >= first_ + held_) return atElsewhere(n);
    return std::string_view(block_.data() + (n - first_) * length_, static_cast<size_t>(length_));
  }

  // From now on each record read has the values of these fields (fieldValue) and whether it is
  // deleted kept aside, so that a later pass that needs no more of the records (the sort's,
  // after the index is weighed) reads nothing again: keptDeleted(n) and keptValue(n, i), the
  // value of the i-th of the fields, which lasts as long as these records do. Asked again for
  // the same fields, it keeps what it has.
  void keepValues(const FieldTable& fields, std::span<const int> kept);
  // What was kept let go, once the pass that needs it is done.
  void dropKeptValues() { kept_ = {}; }
  // Whether record n is deleted, read now if it was not; its values are kept.
  bool keptDeleted(long n);
  std::string_view keptValue(long n, size_t i) const {
    return {kept_.bytes.data() + static_cast<size_t>(n) * kept_.width + kept_.from[i],
            kept_.size[static_cast<size_t>(n) * kept_.fields.size() + i]};
  }

  // Read on from the last block, a whole block is read; after a jump elsewhere (an index in
  // another order than the records), only the few records of a page.
  static constexpr long kBlockBytes = 64 * 1024;
  static constexpr long kJumpBytes = 4096;

 private:
  std::string_view atElsewhere(long n);
  void readFrom(long n);
  void keep(long n, std::string_view record);

  // The values kept of each record 1..count(), each field's in a place of its width.
  struct Kept {
    std::vector<FieldDef> fields;
    std::vector<size_t> from;  // the place of each field's value in a record's
    size_t width = 0;          // of a record's places
    std::vector<char> bytes;   // record n's at n * width
    std::vector<std::uint32_t> size;  // of record n's i-th value: n * fields + i
    enum State : std::uint8_t { NotRead, Live, Deleted };
    std::vector<State> state;  // of record n
  };
  Kept kept_;

  std::string_view data_;
  const RecordFile* file_ = nullptr;
  long size_;
  long length_;
  Text block_;  // from the file: records first_ to first_ + held_ - 1
  long first_ = 0, held_ = 0;
  Text padded_;
};

enum class EntryFault {
  None,
  // The entry names no record it may keep: repair leaves it out.
  NoNumber,     // its number part is no number (outside -32768..32767)
  BelowOne,     // record number 0 or negative
  PastTheData,  // a record past the last of the data file
  NamedBefore,  // a record that an earlier entry names
  // It names its record, but its key part disagrees with it: repair makes it agree.
  DeletedOverLive,    // deleted, the record not
  LiveOverDeleted,    // live, the record deleted
  LiveOverUnwritten,  // live, the record never written
  StaleKey,           // live, its key not the record's
};
bool namesNoRecord(EntryFault f);

struct EntryAudit {
  int position = 0;
  int record = 0;  // the number it names; 0 for NoNumber
  EntryFault fault = EntryFault::None;
  int namedFirstBy = 0;  // NamedBefore: the entry that names the record first
};

struct IndexAudit {
  long records = 0;                // of the data file
  int live = 0;                    // entries not deleted naming a record of the data file
  int deleted = 0;                 // entries deleted
  std::vector<EntryAudit> faults;  // the entries with a fault, in index order
  std::vector<long> unnamed;       // the records no entry names, in record order
};

// The entries before the end marker against the records.
IndexAudit auditIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data);

// The index mended, in index's layout: every entry the audit keeps, in its order, its key part
// made to agree with its record (the data file says whether a record is deleted: the key part is
// derived from it, the order is not); then an entry for each record no entry named, in record
// order, deleted for a record that is not live; then index's end marker. Every record is then
// named by exactly one entry. In the Decimal layout the number part of record 1 is made four
// digits where it is not, so that the index still reads as Decimal.
IndexTable mendedIndex(const FieldTable& fields, const IndexTable& index, DataRecords& data, const IndexAudit& audit);

}  // namespace tablorix
