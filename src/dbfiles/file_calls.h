#pragma once
// The system calls by which the program opens, reads and changes the database files and their
// directories. A test gives a file calls of its own, to make one of them fail, or stop part-way
// as a crash would.
#include <sys/types.h>

#include <cstddef>

namespace tablorix {

struct FileCalls {
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
  virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
  virtual int ftruncate(int fd, off_t length);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int flock(int fd, int operation);
  virtual int fdatasync(int fd);
  // sync_file_range: starts the writing back of a range, as a hint.
  virtual int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags);
  // The directory changes by which a file is made, removed or takes the place of another.
  virtual int rename(const char* from, const char* to);
  virtual int link(const char* existing, const char* name);
  virtual int unlink(const char* name);
};

// The calls that reach the system.
FileCalls& systemFileCalls();

}  // namespace tablorix
