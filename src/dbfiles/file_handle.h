#pragma once
// A descriptor of a database file with one owner, closed through the file calls that opened it
// when the owner goes.
#include <utility>

#include "dbfiles/file_calls.h"

namespace tablorix {

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int descriptor, FileCalls& calls) : fd_(descriptor), calls_(&calls) {}
  ~FileHandle() { close(); }
  FileHandle(FileHandle&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), calls_(std::exchange(other.calls_, nullptr)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
      calls_ = std::exchange(other.calls_, nullptr);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) calls_->close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  FileCalls* calls_ = nullptr;
};

}  // namespace tablorix
