#pragma once
// Sorting a database: its index put in the order of one or more fields, which is the order the
// editor browses in. Only the index changes; each entry keeps its key and its record number.
#include <span>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "common/code_page.h"
#include "common/failure.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"

namespace tablorix {

struct SortKey {
  int field = 0;           // 1-based
  bool numeric = false;    // compared as numbers; values that are not numbers after them
  bool descending = false; // the order turned round (values that are not numbers stay after)
  bool date = false;       // compared as dates (dateIn); values that are not dates after them
  bool decimalComma = false;  // numbers written with a decimal comma (numberIn)
};

// The positions of the entries before the end marker in their new order: first the entries of
// records that can be shown, by the keys in turn, entries that compare equal in the order they
// had; then, in the order they had, the deleted ones and those naming no record (a record
// number below 1). Text is compared as the code page's sort folds give it (case and accents
// aside); a number and a date are as value_reading.h reads them.
struct SortedOrder {
  std::vector<int> positions;
  int shown = 0;  // the first of them, put in the keys' order
};
// The fields the keys compare, in their order: what the sort takes of each record (for
// DataRecords::keepValues, before the records are read for anything else).
std::vector<int> fieldsOf(std::span<const SortKey> keys);

SortedOrder sortedPositions(const FieldTable& fields, const IndexTable& index, DataRecords& records, const CodePage& cp,
                            std::span<const SortKey> keys);

struct SortResult {
  bool changed = false;  // the order was another: the index was written, its old one kept
  int sorted = 0;        // entries put in the keys' order
  int atTheEnd = 0;      // entries kept at the end
  std::string backup;    // where the old index was kept, when it changed
  std::optional<Failure> afterCommit;  // the order stands; putting it in place failed (database_change.h)
};

// Sorts the loaded database, which holds its lock alone, over the data file's bytes: when the
// order changes, the index is rewritten in place as one change (database_change.h), the old one
// kept as a numbered backup (NAME.INX.~N~, a copy). The data file is not written.
SortResult sortIndex(Database& db, DataRecords& records, const CodePage& cp, std::span<const SortKey> keys);

}  // namespace tablorix
