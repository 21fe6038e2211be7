#pragma once
// A database laid out anew (--restructure): a new field list, each new field taking the values
// of the old field of its name or of another named, or none. Every data record is laid out
// again under its own number, the index keeps its order, its deleted entries and its record
// numbers, and its keys are made again from the new records.
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/code_page.h"
#include "dbfiles/database.h"
#include "dbfiles/database_create.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

// A field of the new layout and the old field whose values it takes (0: none, it starts empty).
struct LaidOutField {
  NewField field;
  int from = 0;
};

// Why FIELD:WIDTH[=OLD] is none: empty when it is one (for the command line).
std::string laidOutFieldFault(const std::string& operand);

// The new layout the operands give (each FIELD:WIDTH[=OLD], in UTF-8) over the old fields; the
// messages of what is wrong with it: a name the code page cannot hold, an OLD that names no
// field, and, unless drop, the old fields that no new field takes. The limits --create holds
// (count, widths, names, a name twice) are checkNewFields' to tell.
std::variant<std::vector<LaidOutField>, std::vector<std::string>> laidOutFields(const FieldTable& old,
                                                                                const CodePage& cp,
                                                                                std::span<const std::string> operands,
                                                                                bool drop);

// A value that cannot go to its new field: one longer than the field, or one that would begin
// a record with "/" and make it read as deleted.
struct RefusedValue {
  int record = 0;  // the data record's number
  std::string text;  // "record 12 (CITY): ..."
};

inline constexpr std::size_t kRefusedValuesKept = 20;

struct RefusedValues {
  std::vector<RefusedValue> first;  // the first kRefusedValuesKept of them
  int count = 0;                    // and how many in all; when any, the files are not to be written
};

// The values of the data records that cannot go to their new fields, in record order: records
// deleted (the deleted fill, or "/" first) and never written (code 0 only) have none; values of
// the others longer than their new fields are refused unless truncate.
RefusedValues refusedValues(const FieldTable& old, DataRecords& records, const CodePage& cp,
                            std::span<const LaidOutField> layout, bool truncate);

// The database's files laid out anew, the data file a block at a time, for the change to write
// as it is made: every record under its old number, records deleted staying deleted, records
// never written staying so, values cut to their new widths (refusedValues tells first which
// may not be); then the index, its entries in their order, each with its number part as it
// stood and its key made anew from its new record.
class Relayout {
 public:
  Relayout(const FieldTable& old, std::span<const LaidOutField> layout);
  const FieldTable& fields() const { return fields_; }
  const Text& header() const { return header_; }
  // The next records laid out anew, whole records of about kBlockBytes in all; empty past the
  // last record of records. The view lasts until the next call.
  std::string_view nextBlock(DataRecords& records);
  int cut() const { return cut_; }  // the values cut to their new widths so far
  // The new index file over the old index, once every block is made: the entries, then the end
  // marker.
  Text index(const IndexTable& old) const;

  static constexpr long kBlockBytes = 256 * 1024;

 private:
  // Record laid out anew into its place: record.size() is the old record length.
  void relay(std::string_view record, char* into);

  // The bytes copied from the old record to the new, the bytes made blanks, the fields no
  // narrower than their old ones (whose code 0 after the value is made blanks), and those
  // narrower, whose values are cut to fit.
  struct Copy {
    size_t from, size, to;
  };
  struct Place {
    size_t at, size;
  };
  struct Narrowed {
    size_t from, fromWidth, to, width;
  };
  FieldTable fields_;
  std::vector<Copy> copies_;
  std::vector<Place> blanks_, tails_;
  std::vector<Narrowed> narrowed_;
  Text header_;
  Text block_;
  long next_ = 1;  // the record the next block begins with
  Text keys_;      // the key part of each record made, end to end
  int cut_ = 0;
};

}  // namespace tablorix
