#pragma once
// Where browsing stands: the current index position and the texts of the record on screen.
#include "dbfiles/field_table.h"

namespace tablorix {

struct BrowseState {
  int position = 0;      // slot of the index entry on screen or being looked for; 0 before the first
  int recordNumber = 0;  // data record number of the entry examined last
  WorkingTexts workingTexts;  // 1..count: the texts the editor changes
};

}  // namespace tablorix
