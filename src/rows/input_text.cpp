/*
 * Turns a file's bytes into UTF-8 through iconv, from the encoding named or, when none is, from
 * the UTF-16 its byte order mark shows. With neither, the bytes stay unconverted. Conversion stops
 * at the first input iconv refuses, recording a fault with its line and byte and keeping the text
 * converted before it.
 */
#include "rows/input_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tablorix {

namespace {

// An iconv conversion into UTF-8, closed when its owner goes.
class Converter {
 public:
  explicit Converter(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (opened()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1, not as null.
  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;
};
constexpr ByteOrderMark kUtf16Marks[] = {{"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};

std::string byteShown(unsigned char b) {
  char shown[8];
  std::snprintf(shown, sizeof shown, "0x%02X", b);
  return shown;
}

}  // namespace

bool encodingKnown(const std::string& name) { return !name.empty() && Converter(name).opened(); }

InputText::InputText(std::string_view bytes, const std::string& encoding) : bytes_(bytes), encoding_(encoding) {
  std::string_view in = bytes;
  if (encoding_.empty()) {
    const auto mark = std::find_if(std::begin(kUtf16Marks), std::end(kUtf16Marks),
                                   [&](const ByteOrderMark& m) { return bytes.starts_with(m.bytes); });
    if (mark == std::end(kUtf16Marks)) return;
    encoding_ = mark->encoding;
    // Left in, the mark would be converted into a character of the text.
    in.remove_prefix(mark->bytes.size());
  }
  const Converter converter(encoding_);
  std::string& out = converted_.emplace();
  if (!converter.opened()) {  // the command line names only encodings that open
    fault_ = EncodingFault{1, 1, "the encoding " + encoding_ + " is not known"};
    return;
  }
  // Only a first guess, doubled on E2BIG; the 16 keeps it above zero for empty input, as doubling
  // zero would never grow.
  out.resize(in.size() * 2 + 16);
  char* from = const_cast<char*>(in.data());
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  for (bool flushed = false; !flushed;) {
    // The last call, without input, ends what a stateful encoding has begun.
    const bool flushing = fromLeft == 0;
    if (iconv(converter.get(), flushing ? nullptr : &from, &fromLeft, &to, &toLeft) != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (errno == E2BIG) {
      // Growing may move the buffer, so the place is kept as an offset; iconv has already advanced
      // from and fromLeft, and the next call resumes there.
      const size_t done = static_cast<size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + done;
      toLeft = out.size() - done;
      continue;
    }
    // Counted from bytes, not in, so a skipped mark is included: a fault right after a two-byte
    // mark is at byte 3.
    const long byte = 1 + static_cast<long>(from - bytes.data());
    out.resize(static_cast<size_t>(to - out.data()));
    // Line ends are counted in the converted text, where each is the single byte '\n' whatever the
    // source encoding.
    const int line = 1 + static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    fault_ = EncodingFault{line, byte,
                           errno == EINVAL ? "the file ends inside a character of " + encoding_
                                           : "byte " + std::to_string(byte) + " (" +
                                                 byteShown(static_cast<unsigned char>(*from)) + ") is no character of " +
                                                 encoding_};
    return;
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

}  // namespace tablorix
