#pragma once
// The fixed browse layout: row 1 record and title row, row 2 message row, rows 3.. field rows,
// row 25 key bar.
#include "common/text.h"

namespace tablorix {

struct Program;

void clearRow(Program& p, int row);
void clearRowsFrom2(Program& p);
void drawRecordRow(Program& p, int position, int endPos);
void drawTitleRow(Program& p, const Text& databaseName);
void drawKeyBar(Program& p);
void drawFieldRows(Program& p);
// Clears each field row from just after its value area to column 79.
void clearBeyondValueAreas(Program& p);
void drawBrowseFrame(Program& p);
void drawKeysMessage(Program& p);

}  // namespace tablorix
