#pragma once
#include "common/text.h"

namespace tablorix {

struct Program;

void reportHeaderLoading(Program& p);
void reportHeaderCounts(Program& p, int fieldCount, int recordLength, int entryLength);
void reportIndexLoading(Program& p);
void reportIndexProgress(Program& p, int count);
void reportIndexEnd(Program& p);
void reportRecordCount(Program& p, int records);
// A refusal of the load: the message, the beep, then the shutdown. Does not return.
[[noreturn]] void reportFatal(Program& p, const Text& message);

}  // namespace tablorix
