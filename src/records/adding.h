#pragma once
// The steps of adding records: the add form drawn, a filled form appended, adding stopped. The
// forms' runs are the program's to give.
#include "records/record_session.h"

namespace tablorix {

// Whether one more record can be added, and why not: the index holds the most it may, or no
// record number is left that the layout can hold; or the disk has no room for the index to name
// one more record when it is rewritten. That room is reserved here, before the form is shown.
enum class AddingRoom { Room, DatabaseFull, DiskFull };
AddingRoom roomForOneMore(Database& db);
// Says why no record can be added and waits for Enter.
void refuseAdding(Console& c, AddingRoom why);
// A new form at the end marker's slot: the record row, the keys message, no key bar.
void startAddForm(RecordSession& s);
// The form's texts blank, as long as the widest field a header may have, and drawn.
void drawBlankForm(RecordSession& s);
// The form's texts written as a new record, numbered as newRecordNumber gives, and its index
// entry appended, keyed before the record is written: a copy of the index kept beside it when
// the data file was replaced names the record as the record says.
void appendForm(RecordSession& s);
// The position on the last live record and the key bar back.
void stopAdding(RecordSession& s);

}  // namespace tablorix
