#include "rows/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"

namespace tablorix {

InputFile::InputFile(const std::string& path)
    : path_(path), fd_(path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  // For "-" the descriptor is a duplicate, separate from the process's own standard input.
  // Standard input redirected from a regular file is mapped as well.
  if (!fd_.isOpen()) fail(errno, site::InputRead, path);
  struct stat st {};
  if (fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode)) {
    mapped_.emplace(fd_.get(), static_cast<long>(st.st_size), site::InputRead, path);
    return;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, site::InputRead, path);
    if (n == 0) return;
    // A device that never ends (/dev/zero) would take all the memory there is.
    if (read_.size() + static_cast<size_t>(n) > kMostInputRead) fail(EFBIG, site::InputRead, path);
    read_.append(buffer, static_cast<size_t>(n));
  }
}

void InputFile::release(std::size_t upTo) const {
  const std::string_view mapped = bytes();
  if (!mapped_ || mapped.empty()) return;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = std::min(upTo, mapped.size()) / page * page;
  // Only a hint: a file mapped whole and read only can always be read again.
  if (pages > 0) madvise(const_cast<char*>(mapped.data()), pages, MADV_DONTNEED);
}

}  // namespace tablorix
