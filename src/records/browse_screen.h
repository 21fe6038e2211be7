#pragma once
// The parts of the browse screen that depend on the fields.
#include "common/text.h"
#include "console/console.h"
#include "dbfiles/field_table.h"
#include "records/record_session.h"

namespace tablorix {

// Every field's label and blank value area.
void drawFieldRows(Console& c, const FieldTable& fields);
// Clears each field row from just after its value area to column 79.
void clearBeyondValueAreas(Console& c, const FieldTable& fields);
// The title row, the key bar and the field rows; not the record row.
void drawBrowseFrame(RecordSession& s);
// The normal colours, a cleared screen and the frame.
void repaintBrowseScreen(RecordSession& s);

}  // namespace tablorix
