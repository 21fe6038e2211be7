#pragma once
// A file a command reads rows from, whole: a path, or "-" for standard input. A regular file is
// mapped into memory; a pipe or a terminal is read to its end, at most kMostInputRead bytes of
// it (more is EFBIG, "File too large"). A file that cannot be opened or read is a failure
// naming it (at site::InputRead).
#include <optional>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"
#include "dbfiles/file_ops.h"

namespace tablorix {

// Far more than 3999 rows of 22 values take.
inline constexpr std::size_t kMostInputRead = std::size_t{64} << 20;

class InputFile {
 public:
  explicit InputFile(const std::string& path);
  const std::string& path() const { return path_; }
  std::string_view bytes() const { return mapped_ ? mapped_->bytes() : std::string_view(read_); }
  // Of a mapped file, the pages wholly before byte upTo given back to the system, which reads
  // them from the file again should they be looked at once more: a file of megabytes read from
  // end to end, as often as it is, takes no more memory than the part being read.
  void release(std::size_t upTo) const;

 private:
  std::string path_;
  FileDescriptor fd_;
  std::optional<MappedFile> mapped_;
  std::string read_;
};

}  // namespace tablorix
