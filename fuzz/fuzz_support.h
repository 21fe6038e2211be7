#pragma once
// What the fuzz targets share: a working directory of their own, the input read as a stream of
// bytes, and the way a broken rule is reported.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tablorix::fuzz {

// A file of this process's own temporary directory, made at the first call and removed with
// its files at exit. The targets name files by their full paths: libFuzzer keeps the current
// directory for its corpus.
std::string workPath(const std::string& name);

void writeFileBytes(const std::string& name, std::string_view bytes);
std::string readFileBytes(const std::string& name);

// Record n of a file of records of the given length, as the program's record file reads it:
// code 0 past the end of the file.
std::string recordOf(const std::string& file, int n, int length);

// The fuzz input read front to back; past its end every byte reads as 0.
struct InputBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t next = 0;
};
std::uint8_t takeByte(InputBytes& in);
bool exhausted(const InputBytes& in);
std::string_view remainingBytes(const InputBytes& in);

// A broken rule: says which and aborts, so that libFuzzer keeps the input as a crash and the
// corpus replay fails.
[[noreturn]] void violated(const std::string& rule);
inline void require(bool holds, const std::string& rule) {
  if (!holds) violated(rule);
}

}  // namespace tablorix::fuzz
