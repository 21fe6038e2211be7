#pragma once
// The header file NAME.HDR and its in-memory form, the FieldTable.
#include <array>

#include "common/text.h"

namespace tablorix {

struct Program;

inline constexpr int kMaxFields = 22;
// The widest field accepted: the Add form's working texts are 65 characters long, and the
// field's value area (column 14 on) must fit the 80 columns of the screen.
inline constexpr int kMaxFieldWidth = 65;

struct FieldDef {
  Text label;          // the name item cut or padded to 12 characters
  int width = 0;       // characters the field occupies in a data record
  int start = 0;       // 1-based position of its first character in a data record
  int lastColumn = 0;  // width + 13, the screen column of its last character
};

struct FieldTable {
  int count = 0;                             // pairs read; 23 when a 23rd pair was met
  std::array<FieldDef, kMaxFields + 1> fields;  // slots 1..22
  int recordLength = 1;                      // 1 + the sum of the stored widths
};

// Reads NAME.HDR into the field table, has the index layout probed and reports the counts;
// refuses (and ends the program) a header with no field or more than 22, or with a width
// outside 0..kMaxFieldWidth.
void loadFieldTable(Program& p, const Text& name);

}  // namespace tablorix
