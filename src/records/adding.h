#pragma once
// The steps of adding records: the add form drawn, a filled form appended, adding stopped. The
// forms' runs are the program's to give.
#include "records/record_session.h"

namespace tablorix {

// Whether the index has room for one more record.
bool indexHasRoom(const IndexTable& t);
// Says that the database is full and waits for Enter.
void refuseFullIndex(Console& c);
// A new form at the end marker's slot: the record row, the keys message, no key bar.
void startAddForm(RecordSession& s);
// The form's texts blank, as long as the widest field a header may have, and drawn.
void drawBlankForm(RecordSession& s);
// The form's texts written as a new record and its index entry appended.
void appendForm(RecordSession& s);
// The position on the last live record and the key bar back.
void stopAdding(RecordSession& s);

}  // namespace tablorix
