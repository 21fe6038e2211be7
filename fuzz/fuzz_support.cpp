/*
 * Shared plumbing for the fuzz targets: scratch files in one directory per process, a cursor that
 * consumes the input, and a failed check that aborts so that the fuzzer records a crash.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness/program_harness.h"

namespace tablorix::fuzz {

std::string workPath(const std::string& name) {
  static const testing::TempDir dir;
  return (dir.path / name).string();
}

void writeFileBytes(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) violated("the fuzz target could not write " + name);
}

std::string readFileBytes(const std::string& name) {
  // A file that cannot be opened reads as empty.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records count from 1: with length 7, record 2 starts at byte 7. Whatever lies past the file's
// end comes back as NUL bytes.
std::string recordOf(const std::string& file, int n, int length) {
  const size_t from = static_cast<size_t>(n - 1) * static_cast<size_t>(length);
  std::string r = from < file.size() ? file.substr(from, static_cast<size_t>(length)) : std::string{};
  r.resize(static_cast<size_t>(length), '\0');
  return r;
}

std::uint8_t takeByte(InputBytes& in) { return in.next < in.size ? in.data[in.next++] : 0; }

bool exhausted(const InputBytes& in) { return in.next >= in.size; }

// A view into the input itself; the position does not advance.
std::string_view remainingBytes(const InputBytes& in) {
  if (exhausted(in)) return {};
  return {reinterpret_cast<const char*>(in.data + in.next), in.size - in.next};
}

void violated(const std::string& rule) {
  std::fprintf(stderr, "fuzz check failed: %s\n", rule.c_str());
  std::abort();
}

}  // namespace tablorix::fuzz
