/*
 * Holds the wording of the help screen and the key bar as constant tables, with nothing computed
 * here. Each help row pairs a display attribute with its text, and its place in the table is its
 * row on the screen, so inserting or moving an entry shifts the rows after it. Both array sizes
 * are fixed by the type: a list with too few entries still compiles and leaves null text pointers
 * at the end.
 */
#include "console/help_screen.h"

namespace tablorix {

// Each row is written from column 1, padded with blanks (or cut) to 79 characters.
const std::array<HelpLine, 24> kHelpScreen = {{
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
    {2, "ESCape = quit, return to system       Enter  = accept changes"},
    {2, "HOME   = position to column 1         ^HOME  = position to line 1, col 1"},
    {2, "END    = position to last char        ^END   = delete from cursor"},
    {2, "^right = next word                    ^left  = previous word"},
    {2, ""},
    {2, "F1   alt-H  = Help, display keys      F2   alt-A  = add a new record"},
    {2, "F3   PgUp   = previous record         F4   PgDn   = next record"},
    {2, "F5   alt-U  = Undo edit changes       F6   alt-D  = Delete current record"},
    {2, "F7   alt-S  = Search (future)         F8   alt-F  = Find a record"},
    {2, "F9   alt-N  = find Next record        F10  alt-Q  = Quit, return to system"},
    {2, "a-F3 ^PgUp  = top, first record       a-F4 ^PgDn  = bottom, last record"},
    {2, ""},
}};

// The slots stand in key order, with '0' last for F10. Only Add and Delete set the third value;
// the others keep its default of false. Slot 7 has a label of six blanks, so its digit keeps its
// place.
const std::array<KeyBarSlot, 10> kKeyBar = {{
    {'1', "Help"},         {'2', "Add", true}, {'3', "Prev"}, {'4', "Next"},  {'5', "Undo"},
    {'6', "Delete", true}, {'7', "      "},    {'8', "Find"}, {'9', "Again"}, {'0', "Quit"},
}};

}  // namespace tablorix
