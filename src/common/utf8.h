#pragma once
// UTF-8, the encoding of the files the program exports and imports, and the conversion between
// it and a database's code page texts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/code_page.h"
#include "common/text.h"

namespace tablorix {

// Appends the UTF-8 form of code point u. A surrogate or a value above U+10FFFF, which UTF-8
// cannot hold, is written as U+FFFD.
void appendUtf8(std::string& out, char32_t u);

// Why a byte sequence is not UTF-8.
enum class Utf8Fault : std::uint8_t {
  kNone,
  kStrayContinuation,  // a byte 0x80-0xBF where a character should begin
  kInvalidByte,        // 0xF8-0xFF, which begins no sequence
  kTruncated,          // the sequence ends before its last byte
  kOverlong,           // a longer form than the code point needs
  kSurrogate,          // U+D800-U+DFFF
  kBeyondUnicode,      // above U+10FFFF
};

// One character decoded: its code point (when fault is kNone) and the number of bytes it took.
// A faulty sequence takes at least one byte, so decoding can go on after it.
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
  Utf8Fault fault = Utf8Fault::kNone;
};

// The character that begins at byte offset `offset` (0-based, below s.size()) of s.
Utf8Char decodeUtf8(std::string_view s, std::size_t offset);
// The characters of s, as decodeUtf8 takes them one after another (a faulty sequence counting
// as one).
std::size_t utf8Length(std::string_view s);

// Outside bytes as a message may show them: UTF-8 characters as they are, but each byte of a
// control character (C0, DEL, C1) and each byte that is not UTF-8 as \xHH ("\x1b", "\xff"),
// so that nothing of a file reaches the terminal as a sequence. Of a long text the first
// `characters` are shown, then "...".
std::string printableText(std::string_view bytes, std::size_t characters = SIZE_MAX);

// A database text as UTF-8: each byte as its glyph in code page cp.
std::string toUtf8(const CodePage& cp, const Text& t);
// The same appended to out.
void appendAsUtf8(std::string& out, const CodePage& cp, std::string_view t);

enum class FromUtf8Outcome : std::uint8_t {
  kConverted,
  kMalformed,     // the UTF-8 is faulty at `position`
  kNotInCodePage  // the character at `position` has no byte in the code page
};

struct FromUtf8Result {
  FromUtf8Outcome outcome = FromUtf8Outcome::kConverted;
  Text bytes;        // the text in the code page, when converted
  int position = 0;  // otherwise the first failing character, 1-based, a faulty sequence one
};

// A UTF-8 text as bytes of code page cp.
FromUtf8Result fromUtf8(const CodePage& cp, std::string_view utf8);

struct Utf8Conversion {
  FromUtf8Outcome outcome = FromUtf8Outcome::kConverted;
  std::size_t length = 0;  // the bytes the whole text takes in the code page, when converted
  int position = 0;        // otherwise as FromUtf8Result gives it
  int transliterated = 0;  // characters stored as their nearest equivalents
  int firstTransliterated = 0;  // the position of the first of them
};

class Transliteration;  // common/transliteration.h

// The same straight into a place of a fixed size (the import's field in the record it builds):
// the first out.size() bytes are stored there, those after them only counted. With a
// transliteration, a character the code page lacks is stored as its nearest equivalent where
// it has one.
Utf8Conversion convertFromUtf8(const CodePage& cp, std::string_view utf8, std::span<char> out,
                               Transliteration* transliteration = nullptr);

}  // namespace tablorix
