#pragma once
// Console operations: the ScreenWriter, printing at the cursor, presets, cursor, keys, sounds.
#include <optional>

#include "common/text.h"
#include "console/backend.h"
#include "console/text_screen.h"

namespace tablorix {

struct Console {
  TextScreen screen;
  ColourScheme scheme;
  ConsoleBackend* backend = nullptr;
};

// The ScreenWriter: puts text with one attribute into consecutive cells from (row, column).
// Counts the text's length modulo 256, wraps into the next row, skips off-screen cells, and
// leaves the cursor and the print colours alone.
void putText(Console& c, int row, int column, int attribute, const Text& text);

void setPrintColours(Console& c, int foreground, int background, std::optional<int> border = {});
// Print colours 7 on 0 and 15 on 0, each with border 1.
void normalPreset(Console& c);
void brightPreset(Console& c);

// Printing at the cursor in the print colours. printLine then moves to column 1 of the next
// row; from the last row the screen scrolls up one row, as a console does.
void printText(Console& c, const Text& text);
void printLine(Console& c, const Text& text = {});

// Every cell, row 25 included, becomes a blank in the print colours; cursor to row 1, column 1.
void clearScreen(Console& c);

void setCursor(Console& c, std::optional<int> row, std::optional<int> column,
               std::optional<bool> visible = {}, std::optional<int> startLine = {},
               std::optional<int> stopLine = {});

Key readKey(Console& c);
// One character; an extended key reads as code 0 and its scan code is dropped.
unsigned char readChar(Console& c);

void beep(Console& c);
void shortTone(Console& c);
// Shows the screen now, before work that can take a while.
void presentScreen(Console& c);

void prepareScreen(Console& c);
// The normal end: print colours 7 on 0, the screen cleared and shown, the terminal given back.
void restoreScreen(Console& c);
// The error report's end: the screen shown as it stands, the terminal given back without
// clearing it.
void leaveScreenAsItStands(Console& c);

}  // namespace tablorix
