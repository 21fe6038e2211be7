#pragma once
// The fixed browse layout: row 1 record and title row, row 2 message row, rows 3.. field rows,
// row 25 key bar.
#include <cstdint>

#include "common/text.h"
#include "console/console.h"
#include "console/help_screen.h"

namespace tablorix {

// The attributes of the layout's pieces.
namespace attribute {
inline constexpr std::uint8_t Label = 1;       // field labels
inline constexpr std::uint8_t Menu = 2;        // the end-of-database menu, the load report
inline constexpr std::uint8_t Message = 4;     // the message row and prompts
inline constexpr std::uint8_t Normal = 7;      // cleared rows
inline constexpr std::uint8_t RowOne = 15;     // the record and title row
inline constexpr std::uint8_t ValueArea = 0x70;
}  // namespace attribute

inline constexpr int kFirstFieldRow = 3;
inline constexpr int kFirstValueColumn = 14;
inline constexpr int kMessageRow = 2;
inline constexpr int kKeyBarRow = 25;

// 79 blanks in the normal attribute from column 1; column 80 is left alone.
void clearRow(Console& c, int row);
void clearRowsFrom2(Console& c);
void drawRecordRow(Console& c, int position, int endPos);
void drawTitleRow(Console& c, const Text& databaseName);
// The function keys' digits and labels; for looking only, the keys that would change records
// keep their digits with blank labels, as F7's.
void drawKeyBar(Console& c, bool readOnly);
// Field i's row: its label and separator, and its value area of the width, blank.
void drawFieldRow(Console& c, int field, const Text& label, int width);
// A text in field i's value area, from its first column.
void drawFieldValue(Console& c, int field, const Text& text);
// Clears field i's row from just after its value area (its last column given) to column 79.
void clearBeyondValueArea(Console& c, int field, int lastColumn);
void drawKeysMessage(Console& c);
// Rows of the help screen from row 1, each from column 1 in its own attribute, padded with
// blanks or cut to 79 characters: the whole help screen, or the start screen's first three.
void drawHelpRows(Console& c, std::span<const HelpLine> rows);

}  // namespace tablorix
