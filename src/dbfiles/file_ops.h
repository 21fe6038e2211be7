#pragma once
// Whole database files, for the commands: opened only to read them (nothing is created), and
// rebuilt beside the old ones and renamed into place once complete and synced (the new files
// and the backups are new_files.h's).
#include <string>

#include "common/text.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// The length of the file up to its end-of-file marks (contentLength); 0 for a missing one
// opened for reading.
long fileLength(const RecordFile& f);

// The whole of a file mapped into memory for reading, unmapped when the owner goes: repair, pack
// and an import's input read a file of megabytes without copying it (the kernel keeps what is
// read resident, in runs of up to 2 MB: the check, export and sort read the data file in blocks
// instead, see DataRecords). Empty for a missing or empty file. The file must not shrink
// meanwhile, which the lock sees to.
class MappedFile {
 public:
  explicit MappedFile(const RecordFile& f);
  // The first length bytes of a file that is none of the database's (the rows an import
  // reads), open as fd, mapped by the system's own calls; a failure names path, at readSite.
  MappedFile(int fd, long length, FailureSite readSite, const std::string& path);
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {data_, size_}; }

 private:
  FileCalls* calls_;  // those of the database file mapped; null for another file
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Writes the bytes as the whole of a new file, once checked as every write of the database is
// (checkBeforeWrite), and syncs them.
void fillSideFile(RecordFile& f, std::string_view bytes);
// The same for a journal: no copy of it is ever kept beside it (kept_copy.h), which would be
// one more file for no one to settle.
void fillJournal(RecordFile& f, std::string_view bytes);

// Renames from over to; with missingIsDone an absent `from` is no failure (the rename was done
// before) and the result says whether this call renamed.
bool renameFile(const std::string& from, const std::string& to, FileRole role, FileCalls& calls,
                bool missingIsDone = false);

}  // namespace tablorix
