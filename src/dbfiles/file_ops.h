#pragma once
// Whole database files, for the commands: opened only to read them (nothing is created), and
// rebuilt beside the old ones and renamed into place once complete and synced.
#include <string>

#include "common/text.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/index_file.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// The length of the file; 0 for a missing one opened for reading.
long fileLength(const RecordFile& f);

// The whole of a file mapped into memory for reading, unmapped when the owner goes: the commands
// read a data file of megabytes without copying it, page by page as they reach it. Empty for a
// missing or empty file. The file must not shrink meanwhile, which the lock sees to.
class MappedFile {
 public:
  explicit MappedFile(const RecordFile& f);
  // The first length bytes of the file open as fd; a failure names path, at readSite.
  MappedFile(int fd, long length, FailureSite readSite, const std::string& path);
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// The file a rebuilt database file is written to before it takes the old one's place: opened
// or created, locked for this program alone (so that two commands never write it at once) and
// emptied. InUse when another program holds it.
struct SideFile {
  RecordFile file;
  LockResult lock = LockResult::Locked;
};
SideFile openSideFile(const std::string& path, FileRole role, FileCalls& calls);
// Writes the bytes as the whole of the side file, once checked as every write of the database
// is (checkBeforeWrite), and syncs them.
void fillSideFile(RecordFile& f, const Text& bytes);

// How a backup is made: a hard link where the file system has them, for a file that a rename
// then replaces; or a copy, for a file that is then rewritten in place, which a link would see.
enum class BackupKind { LinkWhereItCan, Copy };
// Keeps the file at path as backup, replacing an older one: a hard link or a synced copy. The
// backup's directory entry is synced.
void keepBackup(const std::string& path, const std::string& backup, FileRole role, FileCalls& calls,
                BackupKind kind = BackupKind::LinkWhereItCan);
// Renames from over to; with missingIsDone an absent `from` is no failure (the rename was done
// before) and the result says whether this call renamed.
bool renameFile(const std::string& from, const std::string& to, FileRole role, FileCalls& calls,
                bool missingIsDone = false);

}  // namespace tablorix
