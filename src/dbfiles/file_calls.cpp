/*
 * Passes file operations straight to the system, with arguments, result and errno unchanged. A
 * caller therefore sees -1 on failure, and must itself handle EINTR and a pread or pwrite that
 * moves fewer bytes than asked.
 */
#include "dbfiles/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace tablorix {

// Without the leading :: the name would find this member and call itself without end; mode matters
// only when flags create a file.
int FileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileCalls::pread(int fd, void* data, std::size_t size, off_t offset) { return ::pread(fd, data, size, offset); }

ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int FileCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }

int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }

int FileCalls::syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) {
  return ::sync_file_range(fd, offset, count, flags);
}

int FileCalls::rename(const char* from, const char* to) { return std::rename(from, to); }

int FileCalls::link(const char* existing, const char* name) { return ::link(existing, name); }

int FileCalls::unlink(const char* name) { return ::unlink(name); }

// Made on the first call and shared by later ones; the object holds no data of its own.
FileCalls& systemFileCalls() {
  static FileCalls calls;
  return calls;
}

}  // namespace tablorix
