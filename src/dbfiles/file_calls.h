#pragma once
// The system calls by which the program opens, reads, maps, looks at and changes the database
// files and their directories. A test gives a file calls of its own, to make one of them fail,
// or stop part-way as a crash would. Every opener and writer is handed the calls to use: the
// program's entry point hands them systemFileCalls().
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tablorix {

struct FileCalls {
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t read(int fd, void* data, std::size_t size);
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
  virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
  // What a name or an open file is: its type, owner, mode, size and identity.
  virtual int stat(const char* path, struct stat* out);
  virtual int lstat(const char* path, struct stat* out);
  virtual int fstat(int fd, struct stat* out);
  // F_GETFL and F_SETFL: the open's flags (a FIFO opened without blocking is set to block).
  virtual int fcntl(int fd, int command, int argument);
  virtual int ftruncate(int fd, off_t length);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int flock(int fd, int operation);
  virtual int fdatasync(int fd);
  // fallocate with FALLOC_FL_KEEP_SIZE: the blocks of the range allocated, the file's size as it
  // was (EOPNOTSUPP where the file system cannot do that).
  virtual int fallocate(int fd, off_t offset, off_t length);
  // sync_file_range: starts the writing back of a range, as a hint.
  virtual int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags);
  // A file read in place, page by page as it is reached.
  virtual void* mmap(std::size_t length, int fd);
  virtual int munmap(void* address, std::size_t length);
  // The names a directory holds: the case-insensitive match of a name, the numbered backups.
  virtual DIR* opendir(const char* path);
  virtual dirent* readdir(DIR* directory);
  virtual int closedir(DIR* directory);
  // The directory changes by which a file is made, removed or takes the place of another.
  virtual int rename(const char* from, const char* to);
  virtual int link(const char* existing, const char* name);
  virtual int unlink(const char* name);
};

// The calls that reach the system.
FileCalls& systemFileCalls();

}  // namespace tablorix
