#pragma once
// The room on the disk that the index rewrite needs, kept while a database is open for editing
// in NAME.INX.ROOM beside the index, so that a full disk never keeps the index from naming the
// records written: blocks allocated to an empty file (or zeros, where the file system cannot
// allocate without writing). The rewrite's journal is written into them and the file then takes
// the journal's name; the blocks the journal does not fill go back to the disk just before the
// index file grows by as much. Until then its name is its own, which the next open takes for a
// session whose rewrite was not begun: it makes that rewrite (edit_settle.h).
#include <sys/types.h>

#include <optional>
#include <string>

#include "dbfiles/index_table.h"
#include "dbfiles/record_file.h"

namespace tablorix {

std::string indexRoomPath(const std::string& indexPath);

// Makes the room, or enlarges it, for a rewrite of the table with `more` entries appended: the
// journal of the whole table and what the index file grows by, each in whole blocks of the
// disk. False when the disk has not that room or the room cannot be made (a name taken, a
// directory that cannot be written); what was kept before stays.
bool reserveIndexRoom(RecordFile& room, const RecordFile& indexFile, const IndexTable& t, int more = 0);

// Makes the room's name last, before the first record a session writes: from then on the next
// open takes the room for a session cut short, and takes into the index what the session wrote.
// Nothing when there is no room or its name is synced already.
void keepRoomName(RecordFile& room);

// The user whose file stands under the room's name, which no settle removed since it is not
// the program's own to remove; nothing when the name is free or the room is the program's.
std::optional<uid_t> roomNameTakenBy(const RecordFile& indexFile, const RecordFile& room);

// Removes the room that no rewrite took, when the database is left.
void releaseIndexRoom(RecordFile& room);

}  // namespace tablorix
