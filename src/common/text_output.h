#pragma once
// Where the commands write their results and messages: a file descriptor (standard output,
// standard error), or a text a test keeps. Written without the C++ streams, whose set-up the
// editor would pay for at every start.
#include <string>
#include <string_view>

namespace tablorix {

struct TextOutput {
  virtual ~TextOutput() = default;
  virtual void write(std::string_view text) = 0;
};

// Writes straight to a descriptor; a write that fails (a full disk, a pipe closed) is a
// failure naming the output.
struct DescriptorOutput final : TextOutput {
  int fd;
  std::string name;  // as a message names it: "standard output"
  DescriptorOutput(int descriptor, std::string outputName) : fd(descriptor), name(std::move(outputName)) {}
  void write(std::string_view text) override;
};

// Keeps what is written.
struct StringOutput final : TextOutput {
  std::string text;
  void write(std::string_view more) override { text += more; }
};

inline TextOutput& operator<<(TextOutput& out, std::string_view text) {
  out.write(text);
  return out;
}
inline TextOutput& operator<<(TextOutput& out, const std::string& text) { return out << std::string_view(text); }
inline TextOutput& operator<<(TextOutput& out, const char* text) { return out << std::string_view(text); }
TextOutput& operator<<(TextOutput& out, long number);
inline TextOutput& operator<<(TextOutput& out, int number) { return out << static_cast<long>(number); }

}  // namespace tablorix
