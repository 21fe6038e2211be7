/*
 * Sends text to a descriptor until all of it is written, and numbers as their decimal digits.
 */
#include "common/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/failure.h"

namespace tablorix {

void DescriptorOutput::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A signal interrupted the call before anything was written, so the same text is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, site::OutputWrite, name);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

TextOutput& operator<<(TextOutput& out, long number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return out << std::string_view(digits, static_cast<size_t>(end - digits));
}

}  // namespace tablorix
