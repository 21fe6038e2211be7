#pragma once
// Turns the bytes a terminal sends into the program's keys: characters by code, extended keys
// by PC scan code. The families of sequences are xterm's CSI with modifiers and SS3, the Linux
// console's F1-F5 and rxvt's Home, End and Ctrl forms; tmux and screen send xterm's. An Esc
// before a whole sequence is Alt with that key, as urxvt sends it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/code_page.h"
#include "common/transliteration.h"
#include "console/keys.h"

namespace tablorix {

// How long to wait after an Esc, and between the bytes of a sequence, for the next byte. An
// Alt-letter or a sequence arrives in one burst; a person cannot type a second key this fast.
inline constexpr int kSequenceWaitMs = 25;

// Where the decoder reads bytes from: the terminal, or a test's list of bursts.
struct ByteSource {
  virtual ~ByteSource() = default;
  // The next byte, waiting as long as it takes.
  virtual std::uint8_t next() = 0;
  // The next byte if one comes within the sequence wait; nothing otherwise.
  virtual std::optional<std::uint8_t> nextSoon() = 0;
};

// Bytes read while deciding one key that begin the next ones, oldest first: at most two, the
// Esc and the byte that came after two Escs that begin no sequence.
struct HeldBytes {
  std::array<std::uint8_t, 2> bytes{};
  std::size_t count = 0;
  explicit operator bool() const { return count > 0; }
  // Puts back the byte read last, ahead of those held.
  void unread(std::uint8_t b);
  std::uint8_t take();
};

// What the decoder keeps from one key to the next.
struct KeyDecoder {
  HeldBytes held;
  // Between the marks of a bracketed paste (ESC [ 200 ~ and ESC [ 201 ~).
  bool pasting = false;
  // The code page a typed character is stored in.
  const CodePage* codePage = &defaultCodePage();
  // A character the code page lacks is typed as its nearest equivalent, as an import with
  // --translit stores it: the first byte is its key, the rest wait here as the next keys.
  std::string equivalentRest;
  // Made at the first such character, so that the C library's conversions cost nothing before.
  std::unique_ptr<Transliteration> transliteration;
};

// Reads one keystroke from the source. A sequence that names no key the program knows, or is
// cut short, is one extended key with scan code scan::Unknown, never a run of typed characters.
// So is a character typed or pasted as UTF-8 whose glyph stands for a control code (the arrow
// of Esc, the note of Enter): a glyph never acts as a command. A character the code page lacks
// is typed as the characters of its nearest equivalent ("Ł" as "L", "€" as "EUR"), or as
// nothing where that is nothing (a combining accent), and is no character where it has none
// (an emoji). A paste types only its printable
// characters; its line ends and control bytes do nothing.
Key decodeKey(KeyDecoder& d, ByteSource& source);

}  // namespace tablorix
