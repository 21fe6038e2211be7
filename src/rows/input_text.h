#pragma once
// The text of a file of rows as UTF-8, whatever encoding it was written in: UTF-16 is known by
// its byte-order mark, any other encoding the C library's iconv knows (cp1252, latin1, ...) is
// read when it is named; without either the bytes are UTF-8 as they stand.
#include <optional>
#include <string>
#include <string_view>

namespace tablorix {

// Whether iconv can read the encoding NAME into UTF-8.
bool encodingKnown(const std::string& name);

// Where a file's bytes are no text in its encoding.
struct EncodingFault {
  int line = 0;      // 1-based, of the text read before it
  long byte = 0;     // 1-based, of the file
  std::string text;  // "byte 5 (0x81) is no character of cp1252"
};

class InputText {
 public:
  // The bytes read as `encoding` (a name iconv knows), or, where it is empty, as UTF-16 when
  // they begin with its byte-order mark and else as UTF-8. The text holds until the owner goes.
  InputText(std::string_view bytes, const std::string& encoding);
  std::string_view text() const { return converted_ ? std::string_view(*converted_) : bytes_; }
  const std::optional<EncodingFault>& fault() const { return fault_; }
  // The encoding read, as a message names it ("UTF-16LE"); empty for UTF-8 as it stands.
  const std::string& encoding() const { return encoding_; }

 private:
  std::string_view bytes_;
  std::optional<std::string> converted_;
  std::optional<EncodingFault> fault_;
  std::string encoding_;
};

}  // namespace tablorix
