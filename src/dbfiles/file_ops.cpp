#include "dbfiles/file_ops.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/failure.h"
#include "dbfiles/kept_copy.h"

namespace tablorix {

namespace {

// The errors by which a file system says it has no hard links.
bool noHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK || error == EXDEV;
}

void copyFile(const std::string& path, const std::string& backup, FileRole role, FileCalls& calls) {
  const RecordFile from = openRecordFileForReading(path, 1, role, calls);
  if (from.missing) fail(ENOENT, sitesOf(role).open, path);
  // The backup's name was made free just before: a file planted there meanwhile is refused.
  try {
    RecordFile to = createRecordFile(backup, 1, role, calls);
    fillSideFile(to, Text(MappedFile(from).bytes()));
  } catch (const Failure& x) {
    // No part of a copy is left to pass for the backup; a name taken meanwhile is not ours.
    if (x.code != EEXIST) calls.unlink(backup.c_str());
    throw;
  }
}

}  // namespace

long fileLength(const RecordFile& f) {
  if (f.missing) return 0;
  struct stat st {};
  if (fstat(f.fd.get(), &st) != 0) fail(errno, sitesOf(f.role).open, f.path);
  return static_cast<long>(st.st_size);
}

MappedFile::MappedFile(const RecordFile& f) : MappedFile(f.fd.get(), fileLength(f), sitesOf(f.role).read, f.path) {}

MappedFile::MappedFile(int fd, long length, FailureSite readSite, const std::string& path)
    : size_(static_cast<size_t>(length)) {
  if (size_ == 0) return;
  void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) fail(errno, readSite, path);
  data_ = static_cast<const char*>(p);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

// Opened as every database file is, so that a link or a FIFO planted under the name is refused.
SideFile openSideFile(const std::string& path, FileRole role, FileCalls& calls) {
  SideFile side{openRecordFile(path, 1, role, calls)};
  side.lock = lockDatabase(side.file, LockKind::Exclusive);
  if (side.lock == LockResult::Locked) setFileLength(side.file, 0);
  return side;
}

void fillSideFile(RecordFile& f, const Text& bytes) {
  checkBeforeWrite(f, 1, bytes);
  writeFromStart(f, bytes);
  syncRecordFile(f);
}

void keepBackup(const std::string& path, const std::string& backup, FileRole role, FileCalls& calls, BackupKind kind) {
  if (calls.unlink(backup.c_str()) != 0 && errno != ENOENT) fail(errno, sitesOf(role).write, backup);
  if (kind == BackupKind::Copy) {
    copyFile(path, backup, role, calls);
  } else if (calls.link(path.c_str(), backup.c_str()) != 0) {
    if (!noHardLinks(errno)) fail(errno, sitesOf(role).write, backup);
    copyFile(path, backup, role, calls);
  }
  syncDirectoryOf(calls, backup, role);
}

bool renameFile(const std::string& from, const std::string& to, FileRole role, FileCalls& calls, bool missingIsDone) {
  if (calls.rename(from.c_str(), to.c_str()) == 0) return true;
  if (missingIsDone && errno == ENOENT) return false;
  fail(errno, sitesOf(role).write, to);
}

}  // namespace tablorix
