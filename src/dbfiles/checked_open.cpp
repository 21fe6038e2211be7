#include "dbfiles/checked_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tablorix {

namespace {

// A name that keeps changing between the check and the open is given up after this many tries.
constexpr int kOpenAttempts = 8;

FileIdentity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// What path names, checked before it is opened: nothing when there is no such name.
std::optional<struct stat> checkedTarget(const std::string& path, FailureSite site, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(errno, site, path);
  }
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (calls.stat(path.c_str(), &target) != 0) fail(errno, site, path);  // a link that leads nowhere
    if (!trustedOwner(st.st_uid, target.st_uid)) fail(failure_code::UnsafeLink, site, path);
    st = target;
  }
  if (!S_ISREG(st.st_mode)) fail(failure_code::NotARegularFile, site, path);
  return st;
}

}  // namespace

bool trustedOwner(uid_t owner, uid_t ownerOfTheFile) {
  return owner == geteuid() || owner == 0 || owner == ownerOfTheFile;
}

CheckedFile openCheckedFile(const std::string& path, int flags, FailureSite site, FileCalls& calls) {
  const int access = flags & O_ACCMODE;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const std::optional<struct stat> checked = checkedTarget(path, site, calls);
    CheckedFile f;
    if (!checked && (flags & O_CREAT) == 0) return f;
    if (checked && (flags & O_EXCL) != 0) fail(EEXIST, site, path);
    // O_EXCL follows no link and takes no name that exists; O_NONBLOCK keeps a FIFO that took
    // the name since the check from blocking the open.
    const int fd = checked ? calls.open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0)
                           : calls.open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == (checked ? ENOENT : EEXIST)) continue;  // the name changed meanwhile
    if (fd < 0) fail(errno, site, path);
    f.fd = FileHandle(fd, calls);
    f.created = !checked;
    struct stat opened {};
    if (calls.fstat(fd, &opened) != 0) {
      const int error = errno;
      if (f.created) calls.unlink(path.c_str());  // a file made by an open that fails is not left behind
      fail(error, site, path);
    }
    if (checked) {
      if (identityOf(opened) != identityOf(*checked)) continue;  // not the file checked
      const int flagsNow = calls.fcntl(fd, F_GETFL, 0);
      if (flagsNow < 0 || calls.fcntl(fd, F_SETFL, flagsNow & ~O_NONBLOCK) != 0) fail(errno, site, path);
    }
    f.identity = identityOf(opened);
    return f;
  }
  fail(failure_code::FileReplaced, site, path);
}

std::optional<FileIdentity> identityAt(const std::string& path, FailureSite site, FileCalls& calls) {
  struct stat st {};
  if (calls.stat(path.c_str(), &st) == 0) return identityOf(st);
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  fail(errno, site, path);
}

}  // namespace tablorix
