#pragma once
// Writing a database file that another process may have replaced while the program had it open,
// and where the program keeps the user's changes when it can no longer write them where they
// belong: a new file beside the database file.
#include <string>

#include "common/text.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// What a write of the database is checked for before it is made, by whoever makes it (the
// record write-back, the index rewrite, the commands). A file opened for reading only fails with
// EBADF. Another process may rename a copy over the file, or remove it, while it is open: what
// the program writes would then reach no one, and a second copy of the program could open the
// new file, unlocked. So when the path (or the lock's path) no longer leads to the file opened,
// the file as the program has it, with text written as records from first on, is kept beside
// it (see keepCopyBeside) and the check fails with FileReplaced, naming the path replaced and
// the copy.
void checkBeforeWrite(const RecordFile& f, long first = 1, std::string_view text = {});

// Copies the open file f, with text written over it as records from first on, into a new file
// PATH.SAVED beside it (PATH.SAVED.2 to PATH.SAVED.9 when that name is taken, none ever
// replaced), with f's owner, group and permission bits: written and synced under
// keptCopyBeingMade's name first, so that a copy takes its own name only once whole, and its
// name synced. Returns the copy's name; an empty name when no copy could be made, since the copy
// is made on the way to reporting a failure of its own: a copy begun is then removed again.
std::string keepCopyBeside(const RecordFile& f, long first, std::string_view text);

// The name a copy of the file at path has while it is made, PATH.SAVED.~NEW~: a file under it
// is a copy cut short (or one whole and named already), which the next writer's open removes.
std::string keptCopyBeingMade(const std::string& path);

}  // namespace tablorix
