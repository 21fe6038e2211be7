#include "common/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_words.h"
#include "common/transliteration.h"

namespace tablorix {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes 32-126 are ASCII in every code page, and most of what a database holds.
bool isPrintableAscii(std::uint32_t c) { return c >= 0x20 && c < 0x7F; }

// Where the run of printable ASCII that begins at `from` ends: sixteen bytes at a time, the
// first byte of a block that is not found at once. Inlined even where the program is optimised
// for size: the import runs it over every value.
[[gnu::always_inline]] inline std::size_t endOfPrintableAscii(std::string_view s, std::size_t from) {
  using namespace byte_words;
  std::size_t at = from;
  while (at + kBlockBytes <= s.size()) {
    const Block shifted = blockAt(s.data() + at) - 0x20;  // printable ASCII, 0x20-0x7E, to 0-0x5E
    const unsigned marks = markBits(static_cast<Block>(shifted > 0x5E));
    if (marks != 0) return at + static_cast<std::size_t>(std::countr_zero(marks));
    at += kBlockBytes;
  }
  if (at == s.size() || s.size() < kBlockBytes) {
    while (at < s.size() && isPrintableAscii(static_cast<unsigned char>(s[at]))) ++at;
    return at;
  }
  // The rest of a value as the last block of it, whose bytes before `at` are known printable.
  const std::size_t last = s.size() - kBlockBytes;
  const Block shifted = blockAt(s.data() + last) - 0x20;
  const unsigned marks = markBits(static_cast<Block>(shifted > 0x5E)) >> (at - last);
  return marks != 0 ? at + static_cast<std::size_t>(std::countr_zero(marks)) : s.size();
}

// Stores n bytes at `length` of out, as far as out holds them; the length counts them all.
[[gnu::always_inline]] inline void storeBytes(std::span<char> out, std::size_t& length, const char* from, std::size_t n) {
  if (length < out.size()) byte_words::copyBytes(out.data() + length, from, std::min(n, out.size() - length));
  length += n;
}

}  // namespace

void appendUtf8(std::string& out, char32_t u) {
  // Replaced before the length is chosen, so that U+FFFD goes out through the three-byte branch,
  // as EF BF BD.
  if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = kReplacement;
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xF0 | (u >> 18));
    put(0x80 | ((u >> 12) & 0x3F));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
}

Utf8Char decodeUtf8(std::string_view s, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(s[offset]);
  if (lead < 0x80) return {lead, 1, Utf8Fault::kNone};
  if (isContinuation(lead)) return {0, 1, Utf8Fault::kStrayContinuation};
  if (lead >= 0xF8) return {0, 1, Utf8Fault::kInvalidByte};

  // The lead byte's high bits give the length and the smallest code point of that length.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  char32_t u = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // The byte that breaks the sequence is not taken, so decoding resumes at it: E2 82 41 gives a
    // fault of length 2, then "A".
    if (offset + i >= s.size() || !isContinuation(static_cast<unsigned char>(s[offset + i])))
      return {0, i, Utf8Fault::kTruncated};
    u = (u << 6) | (static_cast<unsigned char>(s[offset + i]) & 0x3F);
  }
  // C0 80 decodes to 0, below the 0x80 where two-byte forms begin, and is refused as overlong.
  if (u < kSmallest[length]) return {0, length, Utf8Fault::kOverlong};
  if (u >= 0xD800 && u <= 0xDFFF) return {0, length, Utf8Fault::kSurrogate};
  if (u > 0x10FFFF) return {0, length, Utf8Fault::kBeyondUnicode};
  return {u, length, Utf8Fault::kNone};
}

std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size(); ++n) at += decodeUtf8(s, at).length;
  return n;
}

std::string printableText(std::string_view bytes, std::size_t characters) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(bytes.size());
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); ++count) {
    // Tested only while bytes remain, so a text of exactly `characters` characters gets no dots.
    if (count == characters) return shown + "...";
    const Utf8Char c = decodeUtf8(bytes, at);
    const bool control = c.fault == Utf8Fault::kNone && (c.codePoint < 0x20 || (c.codePoint >= 0x7F && c.codePoint < 0xA0));
    if (c.fault == Utf8Fault::kNone && !control) {
      shown.append(bytes.substr(at, c.length));
    } else {
      // A C1 control is valid UTF-8 of two bytes, and both are escaped: U+0085 shows as \xc2\x85.
      for (std::size_t i = at; i < at + c.length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        shown += "\\x";
        shown.push_back(kHex[byte >> 4]);
        shown.push_back(kHex[byte & 0xF]);
      }
    }
    at += c.length;
  }
  return shown;
}

std::string toUtf8(const CodePage& cp, const Text& t) {
  std::string out;
  appendAsUtf8(out, cp, t);
  return out;
}

void appendAsUtf8(std::string& out, const CodePage& cp, std::string_view t) {
  out.reserve(out.size() + t.size());
  for (std::size_t i = 0; i < t.size();) {
    std::size_t ascii = endOfPrintableAscii(t, i);
    out.append(t.substr(i, ascii - i));
    // The run stopped at a byte that is not printable ASCII, or at the end of the text. Taking
    // that byte here moves i on even when the run was empty.
    if (ascii < t.size()) appendUtf8(out, glyphOf(cp, static_cast<std::uint8_t>(t[ascii++])));
    i = ascii;
  }
}

FromUtf8Result fromUtf8(const CodePage& cp, std::string_view utf8) {
  Text bytes(utf8.size(), '\0');  // a character takes one byte in a code page, one or more in UTF-8
  // No transliteration is passed, so a character the code page lacks fails the whole text, and the
  // length cannot exceed the room made above.
  const Utf8Conversion c = convertFromUtf8(cp, utf8, bytes);
  if (c.outcome != FromUtf8Outcome::kConverted) return {c.outcome, {}, c.position};
  bytes.resize(c.length);
  return {c.outcome, std::move(bytes), 0};
}

Utf8Conversion convertFromUtf8(const CodePage& cp, std::string_view utf8, std::span<char> out,
                               Transliteration* transliteration) {
  // The counts as plain values, the result made once at the end: made first, its fields would
  // be cleared with a string instruction for every value an import converts.
  int transliterated = 0, firstTransliterated = 0;
  std::size_t length = 0;
  int position = 1;
  for (std::size_t i = 0; i < utf8.size(); ++position) {
    const std::size_t ascii = endOfPrintableAscii(utf8, i);
    if (ascii > i) {  // a run of ASCII, the same bytes in every code page
      storeBytes(out, length, utf8.data() + i, ascii - i);
      position += static_cast<int>(ascii - i) - 1;
      i = ascii;
      continue;
    }
    const Utf8Char c = decodeUtf8(utf8, i);
    i += c.length;
    if (c.fault != Utf8Fault::kNone) return {FromUtf8Outcome::kMalformed, 0, position};
    if (const auto b = byteOf(cp, c.codePoint)) {
      const char byte = static_cast<char>(*b);
      storeBytes(out, length, &byte, 1);
      continue;
    }
    const std::optional<Text>* equivalent = transliteration != nullptr ? &transliteration->bytesFor(c.codePoint) : nullptr;
    if (equivalent == nullptr || !equivalent->has_value()) return {FromUtf8Outcome::kNotInCodePage, 0, position};
    storeBytes(out, length, (*equivalent)->data(), (*equivalent)->size());
    if (transliterated++ == 0) firstTransliterated = position;
  }
  return {FromUtf8Outcome::kConverted, length, 0, transliterated, firstTransliterated};
}

}  // namespace tablorix
