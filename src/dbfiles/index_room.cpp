#include "dbfiles/index_room.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/change_record.h"

namespace tablorix {

namespace {

// Rounds up to whole blocks: with blocks of 4096, 1 byte gives 4096 and 4097 gives 8192.
long inBlocks(long bytes, long block) { return (bytes + block - 1) / block * block; }

// The room's blocks from its start, as many bytes as asked for.
bool allocate(RecordFile& room, long bytes) {
  if (room.calls->fallocate(room.fd.get(), 0, bytes) == 0) return true;
  if (errno != EOPNOTSUPP) return false;
  const long size = fileLength(room);
  if (size >= bytes) return true;
  try {
    writeRecordsAt(room, size + 1, Text(static_cast<size_t>(bytes - size), '\0'));  // byte n is record n + 1
  } catch (const Failure&) {
    return false;
  }
  return true;
}

}  // namespace

std::string indexRoomPath(const std::string& indexPath) { return indexPath + ".ROOM"; }

bool reserveIndexRoom(RecordFile& room, const RecordFile& indexFile, const IndexTable& t, int more) {
  struct stat index {};
  if (indexFile.calls->fstat(indexFile.fd.get(), &index) != 0) return false;
  const long block = index.st_blksize > 0 ? static_cast<long>(index.st_blksize) : 4096;
  const long entries = static_cast<long>(t.endPos + more) * t.entryLength;
  const long indexNow = static_cast<long>(index.st_size);
  const long needed = inBlocks(changeRecordLength(entries), block) + inBlocks(std::max(indexNow, entries), block) -
                      inBlocks(indexNow, block);
  try {
    if (!room.fd.isOpen()) {
      room = createScratchFile(indexRoomPath(indexFile.path), FileRole::Index, *indexFile.calls);
      // Its name is synced before the session's first record is written (keepRoomName), not at
      // the open: a directory sync would cost the first screen a good part of its time.
      room.nameUnsynced = true;
    }
  } catch (const Failure&) {
    if (room.fd.isOpen()) releaseIndexRoom(room);
    return false;
  }
  return allocate(room, needed);
}

void keepRoomName(RecordFile& room) {
  if (!room.fd.isOpen() || !room.nameUnsynced) return;
  syncDirectoryOf(*room.calls, room.path, FileRole::Index);
  room.nameUnsynced = false;
}

std::optional<uid_t> roomNameTakenBy(const RecordFile& indexFile, const RecordFile& room) {
  if (room.fd.isOpen()) return std::nullopt;
  struct stat st {};
  if (indexFile.calls->lstat(indexRoomPath(indexFile.path).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

void releaseIndexRoom(RecordFile& room) {
  if (!room.fd.isOpen()) return;
  // Only the room itself: a name that leads elsewhere now is someone else's.
  if (identityAt(room.path, site::IndexWrite, *room.calls) == room.identity) room.calls->unlink(room.path.c_str());
  closeRecordFile(room);
}

}  // namespace tablorix
