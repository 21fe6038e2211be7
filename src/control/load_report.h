#pragma once
// The lines of the load report, printed at the cursor in the report's colours.
#include "common/text.h"
#include "console/console.h"

namespace tablorix {

void reportHeaderLoading(Console& c);
void reportHeaderCounts(Console& c, int fieldCount, int recordLength, int entryLength);
void reportIndexLoading(Console& c);
void reportIndexProgress(Console& c, int count);
void reportIndexEnd(Console& c);
// bytesFree: what the database can still grow by, as the report shows it.
void reportRecordCount(Console& c, int records, long bytesFree);

// A refusal of the load: its message where the next report line would go, and the beep; the
// program then ends through the shutdown.
void reportFatal(Console& c, const Text& message);

}  // namespace tablorix
