#pragma once
// The header file NAME.HDR and its in-memory form, the FieldTable.
#include <array>
#include <optional>
#include <string>

#include "common/text.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

inline constexpr int kMaxFields = 22;
// The widest field accepted: the Add form's working texts are 65 characters long, and the
// field's value area (column 14 on) must fit the 80 columns of the screen.
inline constexpr int kMaxFieldWidth = 65;
inline constexpr int kLabelLength = 12;

struct FieldDef {
  Text label;          // the name item cut or padded to 12 characters
  int width = 0;       // characters the field occupies in a data record
  int start = 0;       // 1-based position of its first character in a data record
  int lastColumn = 0;  // width + 13, the screen column of its last character
};

struct FieldTable {
  int count = 0;                                // pairs read; 23 when a 23rd pair was met
  std::array<FieldDef, kMaxFields + 1> fields;  // slots 1..22
  int recordLength = 1;                         // 1 + the sum of the stored widths
};

// One text per field, 1..count: the texts the editor changes and a record is split into.
using WorkingTexts = std::array<Text, kMaxFields + 1>;

inline const FieldDef& fieldAt(const FieldTable& t, int i) { return t.fields[static_cast<size_t>(i)]; }

// Reads the header file at path into a field table. A header that cannot be read, ends after a
// name item or holds a width outside -32768..32767 is a failure; the counts are the caller's
// to judge.
FieldTable readFieldTable(const std::string& path, FileCalls& calls);

// 1 to 22 fields.
bool hasAcceptedFieldCount(const FieldTable& t);

// The counts of fields and the widths the program takes, as its messages give them ("1 to 22",
// "0 to 65"), and what a refusal says of a count or a width outside them: "23 fields; 1 to 22
// allowed" (the count as it is to be read: "23", "more than 22"), "width 66; 0 to 65 allowed".
std::string allowedFieldCounts();
std::string allowedFieldWidths();
std::string fieldCountRefused(const std::string& count);
std::string fieldWidthRefused(int width);

// The first field whose width the screen, the working texts or a record cannot hold.
struct BadWidth {
  int field = 0;
  int width = 0;
};
std::optional<BadWidth> firstBadWidth(const FieldTable& t);

}  // namespace tablorix
