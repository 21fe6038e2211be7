/*
 * Hands each virtual call on to the system function behind it and returns its result unchanged.
 * Errors therefore reach the caller as the system reports them, in errno, and neither an
 * interrupted call nor a short read or write is repeated here. The object has no fields, so what
 * state there is lies in the descriptors, mappings and directory streams the callers hold.
 */
#include "dbfiles/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace tablorix {

int FileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int FileCalls::close(int fd) { return ::close(fd); }

ssize_t FileCalls::read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }

ssize_t FileCalls::pread(int fd, void* data, std::size_t size, off_t offset) { return ::pread(fd, data, size, offset); }

ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileCalls::stat(const char* path, struct stat* out) { return ::stat(path, out); }

int FileCalls::lstat(const char* path, struct stat* out) { return ::lstat(path, out); }

int FileCalls::fstat(int fd, struct stat* out) { return ::fstat(fd, out); }

int FileCalls::fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

int FileCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int FileCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }

int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }

int FileCalls::fallocate(int fd, off_t offset, off_t length) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length); }

int FileCalls::syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) {
  return ::sync_file_range(fd, offset, count, flags);
}

// The kernel picks the address, and the mapping starts at the file's first byte. Failure is
// MAP_FAILED, not null, and a length of 0 is refused.
void* FileCalls::mmap(std::size_t length, int fd) { return ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0); }

int FileCalls::munmap(void* address, std::size_t length) { return ::munmap(address, length); }

DIR* FileCalls::opendir(const char* path) { return ::opendir(path); }

// Null means the end of the directory or an error. An entry may be overwritten by the next readdir
// on the same stream.
dirent* FileCalls::readdir(DIR* directory) { return ::readdir(directory); }

int FileCalls::closedir(DIR* directory) { return ::closedir(directory); }

int FileCalls::rename(const char* from, const char* to) { return std::rename(from, to); }

// Unlike rename, which replaces an existing target, this fails with EEXIST when the name is taken.
int FileCalls::link(const char* existing, const char* name) { return ::link(existing, name); }

int FileCalls::unlink(const char* name) { return ::unlink(name); }

FileCalls& systemFileCalls() {
  static FileCalls calls;
  return calls;
}

}  // namespace tablorix
