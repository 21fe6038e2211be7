#pragma once
// Records that are the same under sort keys: each key's value folded as sorting folds it, with
// the blanks at either end aside, and for a :num or :date key a value that is a number or a
// date compared as one (1.50 and 1.5 the same, 01/02/2027 and 2027-01-02).
#include <span>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "dbfiles/database.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/index_sort.h"

namespace tablorix {

// A record of a group: its entry's position and its data record's number.
struct GroupedRecord {
  int position = 0;
  int number = 0;
};

// The groups of two or more live records (as the export takes them) that are the same under
// the keys, each in index order, the groups in the index order of their first records.
std::vector<std::vector<GroupedRecord>> duplicateGroups(const Database& db, DataRecords& records, const CodePage& cp,
                                                        std::span<const SortKey> keys);

}  // namespace tablorix
