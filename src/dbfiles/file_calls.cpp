#include "dbfiles/file_calls.h"

#include <unistd.h>

namespace tablorix {

ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }

FileCalls& systemFileCalls() {
  static FileCalls calls;
  return calls;
}

}  // namespace tablorix
