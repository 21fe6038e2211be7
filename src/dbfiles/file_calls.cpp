#include "dbfiles/file_calls.h"

#include <unistd.h>

#include <cstdio>

namespace tablorix {

ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }

int FileCalls::rename(const char* from, const char* to) { return std::rename(from, to); }

int FileCalls::link(const char* existing, const char* name) { return ::link(existing, name); }

int FileCalls::unlink(const char* name) { return ::unlink(name); }

FileCalls& systemFileCalls() {
  static FileCalls calls;
  return calls;
}

}  // namespace tablorix
