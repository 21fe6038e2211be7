#pragma once
// Where the program keeps the user's changes when it can no longer write them where they
// belong: a new file beside the database file.
#include <string>

#include "common/text.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// Copies the open file f, with text written over it as records from first on, into a new file
// PATH.SAVED beside it (PATH.SAVED.2 to PATH.SAVED.9 when that name is taken), with f's
// permission bits, synced. Returns the copy's name; an empty name when no copy could be made,
// since the copy is made on the way to reporting a failure of its own.
std::string keepCopyBeside(const RecordFile& f, long first, const Text& text);

}  // namespace tablorix
