/*
 * Maps files for reading, fills new ones and renames them. A filled file is synced before the call
 * returns, so a rename that follows puts complete contents in place. System errors seen here
 * become failures carrying errno, the site and the path.
 */
#include "dbfiles/file_ops.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/failure.h"
#include "dbfiles/kept_copy.h"

namespace tablorix {

long fileLength(const RecordFile& f) { return contentLength(f); }

// mmap refuses a length of 0, so an empty file is left unmapped and bytes() gives an empty view.
MappedFile::MappedFile(const RecordFile& f) : calls_(f.calls), size_(static_cast<size_t>(fileLength(f))) {
  if (size_ == 0) return;
  void* p = calls_->mmap(size_, f.fd.get());
  if (p == MAP_FAILED) fail(errno, sitesOf(f.role).read, f.path);
  data_ = static_cast<const char*>(p);
}

MappedFile::MappedFile(int fd, long length, FailureSite readSite, const std::string& path)
    : calls_(nullptr), size_(static_cast<size_t>(length)) {
  if (size_ == 0) return;
  void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) fail(errno, readSite, path);
  data_ = static_cast<const char*>(p);
}

// Null data means nothing was mapped or the mapping was moved to another owner. Otherwise the
// unmapping goes the way the mapping came.
MappedFile::~MappedFile() {
  if (data_ == nullptr) return;
  if (calls_ != nullptr) {
    calls_->munmap(const_cast<char*>(data_), size_);
  } else {
    ::munmap(const_cast<char*>(data_), size_);
  }
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : calls_(other.calls_), data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

void fillSideFile(RecordFile& f, std::string_view bytes) {
  checkBeforeWrite(f, 1, bytes);
  writeFromStart(f, bytes);
  syncRecordFile(f);
}

void fillJournal(RecordFile& f, std::string_view bytes) {
  writeFromStart(f, bytes);
  syncRecordFile(f);
}

bool renameFile(const std::string& from, const std::string& to, FileRole role, FileCalls& calls, bool missingIsDone) {
  if (calls.rename(from.c_str(), to.c_str()) == 0) return true;
  // errno still holds rename's error here; no other call may come between.
  if (missingIsDone && errno == ENOENT) return false;
  fail(errno, sitesOf(role).write, to);
}

}  // namespace tablorix
