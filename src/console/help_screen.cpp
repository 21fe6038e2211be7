/*
 * Builds the help screen as rows of attribute and text: a fixed heading, then the caller's key
 * lines, brought to a constant number of rows. helpHeading gives a view of the static table
 * itself, helpScreen a new vector the caller owns.
 */
#include "console/help_screen.h"

namespace tablorix {

namespace {

// Each row is written from column 1, padded with blanks (or cut) to 79 characters.
const HelpLine kHelpHeading[] = {
    {11, "TABLORIX              Edit PC-FILE Database                V1.3       14 Apr 85"},
    {9, "                         A terminal port"},
    {2, ""},
    {2, "  This program allows you to edit database files which were created by PC-FILE."},
    {2, "  That is, you may Add, Delete, or Change records in the database files.  This"},
    {2, "  program currently allows a maximum of 22 fields and 4000 data records."},
    {2, ""},
    {2, "  Records are presented one at a time. You may press Enter to continue to the"},
    {2, "  next record, or you may use the cursor positioning and other keys to edit a"},
    {2, "  record or perform a special function. "},
    {2, ""},
    {10, "                      Editing and Positioning keys"},
};

constexpr std::uint8_t kKeyLinesAttribute = 2;

}  // namespace

std::span<const HelpLine> helpHeading() { return kHelpHeading; }

std::vector<HelpLine> helpScreen(std::span<const Text> keyLines) {
  std::vector<HelpLine> rows(std::begin(kHelpHeading), std::end(kHelpHeading));
  for (const Text& line : keyLines) rows.push_back({kKeyLinesAttribute, line});
  // The heading takes 12 of the 24 rows: 5 key lines leave 7 blank rows, and key lines after the
  // twelfth are cut off.
  rows.resize(kHelpScreenRows, HelpLine{kKeyLinesAttribute, ""});
  return rows;
}

}  // namespace tablorix
