#pragma once
// The system calls by which a record file changes what is on disk. A test gives a file calls of
// its own, to make one of them fail, or stop part-way as a crash would.
#include <sys/types.h>

#include <cstddef>

namespace tablorix {

struct FileCalls {
  virtual ~FileCalls() = default;
  virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
  virtual int fdatasync(int fd);
  // The directory changes by which a rebuilt file takes the place of the old one.
  virtual int rename(const char* from, const char* to);
  virtual int link(const char* existing, const char* name);
  virtual int unlink(const char* name);
};

// The calls that reach the system.
FileCalls& systemFileCalls();

}  // namespace tablorix
