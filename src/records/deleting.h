#pragma once

namespace tablorix {

struct Program;

// Asks "Delete record? (Y/N)"; on Y marks the entry and fills its data record, position - 2.
void deleteCurrentRecord(Program& p);

}  // namespace tablorix
