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

struct Restructured {
  FieldTable fields;
  Text header;  // the new header file
  Text index;   // the new index file: the entries in their order, then the end marker
  Text data;    // the new data file: each record under its old number
  int cut = 0;  // values cut to their new widths (with truncate)
  std::vector<RefusedValue> refused;  // the first kRefusedValuesKept of them
  int refusedCount = 0;               // and how many in all; when any, the files are not to be written
};

// The database's files laid out anew over its data file's bytes. Records deleted (the deleted
// fill, or "/" first) stay deleted, records never written (code 0 only) stay so; values of
// other records longer than their new fields are cut with truncate, else refused.
Restructured restructured(const Database& db, std::string_view data, const CodePage& cp,
                          std::span<const LaidOutField> layout, bool truncate);

}  // namespace tablorix
