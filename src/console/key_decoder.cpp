#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace tablorix {

namespace {

constexpr std::uint8_t kEsc = 0x1b;

// One key's decoding: the decoder's state and where its bytes come from.
struct Decoding {
  KeyDecoder& state;
  ByteSource& source;
};

Key unknownKey() { return extendedKey(scan::Unknown); }

std::uint8_t nextByte(Decoding& d) {
  if (d.state.held) return d.state.held.take();
  return d.source.next();
}

std::optional<std::uint8_t> soonByte(Decoding& d) {
  if (d.state.held) return nextByte(d);
  return d.source.nextSoon();
}

// The next byte of a sequence if it comes at once. A control byte, an Esc or a non-ASCII byte
// cannot stand inside one: it ends the sequence and begins the next key.
std::optional<std::uint8_t> soonSequenceByte(Decoding& d) {
  const auto b = soonByte(d);
  if (b && (*b < 0x20 || *b > 0x7e)) {
    d.state.held.unread(*b);
    return std::nullopt;
  }
  return b;
}

Key characterKey(std::uint8_t b) {
  switch (b) {
    case 0x00: return unknownKey();  // Ctrl-Space: code 0 is no character
    case '\n':
    case '\r': return charKey(ascii::Enter);
    case 0x7f: return charKey(ascii::Backspace);  // the Backspace key of most terminals
    default: return charKey(b);
  }
}

// Alt-letters by the PC keyboard's rows, whose scan codes run left to right.
Key altLetterKey(std::uint8_t letter) {
  struct Row {
    const char* letters;
    std::uint8_t firstScan;
  };
  constexpr Row kRows[] = {{"qwertyuiop", scan::AltQ}, {"asdfghjkl", scan::AltA}, {"zxcvbnm", scan::AltZ}};
  const auto lower = static_cast<char>(letter | 0x20);
  for (const Row& row : kRows) {
    for (int i = 0; row.letters[i] != 0; ++i)
      if (row.letters[i] == lower) return extendedKey(static_cast<std::uint8_t>(row.firstScan + i));
  }
  return unknownKey();
}

bool isLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// xterm's modifier parameter: 1 plus the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8.
struct Modifiers {
  bool shift = false, alt = false, ctrl = false, meta = false;
};

// alt: an Esc came before the sequence, as urxvt sends Alt with a key of its own sequence.
Modifiers modifiersFrom(int parameter, bool alt) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & 2) != 0 || alt, (bits & 4) != 0, (bits & 8) != 0};
}

enum class Nav { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };

// The cursor keys alone and with Ctrl; Shift changes nothing, as on the PC. The PC codes of the
// other Ctrl and Alt forms name keys the program does not know.
Key navKey(Nav n, Modifiers m) {
  struct Codes {
    std::uint8_t plain, ctrl;
  };
  constexpr std::array<Codes, 10> kCodes = {{{scan::Home, scan::CtrlHome},
                                             {scan::Up, scan::Unknown},
                                             {scan::PgUp, scan::CtrlPgUp},
                                             {scan::Left, scan::CtrlLeft},
                                             {scan::Right, scan::CtrlRight},
                                             {scan::End, scan::CtrlEnd},
                                             {scan::Down, scan::Unknown},
                                             {scan::PgDn, scan::CtrlPgDn},
                                             {scan::Ins, scan::Unknown},
                                             {scan::Del, scan::Unknown}}};
  if (m.alt || m.meta) return unknownKey();
  const Codes& c = kCodes[static_cast<std::size_t>(n)];
  return extendedKey(m.ctrl ? c.ctrl : c.plain);
}

// F1-F10 (n 1-10); as on the PC, Alt wins over Ctrl, and Ctrl over Shift.
Key functionKey(int n, Modifiers m) {
  if (m.meta) return unknownKey();
  const std::uint8_t first = m.alt ? scan::AltF1 : m.ctrl ? scan::CtrlF1 : m.shift ? scan::ShiftF1 : scan::F1;
  return extendedKey(static_cast<std::uint8_t>(first + n - 1));
}

// The keys that end in a letter: cursor keys and xterm's F1-F4.
Key letterKey(std::uint8_t final, Modifiers m) {
  switch (final) {
    case 'A': return navKey(Nav::Up, m);
    case 'B': return navKey(Nav::Down, m);
    case 'C': return navKey(Nav::Right, m);
    case 'D': return navKey(Nav::Left, m);
    case 'H': return navKey(Nav::Home, m);
    case 'F': return navKey(Nav::End, m);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return functionKey(final - 'P' + 1, m);
    default: return unknownKey();
  }
}

// The keys that end in "~" (or in rxvt's "^", "$" and "@"), by their number.
Key numberedKey(int number, Modifiers m) {
  switch (number) {
    case 1:
    case 7: return navKey(Nav::Home, m);
    case 2: return navKey(Nav::Ins, m);
    case 3: return navKey(Nav::Del, m);
    case 4:
    case 8: return navKey(Nav::End, m);
    case 5: return navKey(Nav::PgUp, m);
    case 6: return navKey(Nav::PgDn, m);
    default: break;
  }
  if (number >= 11 && number <= 15) return functionKey(number - 10, m);  // F1-F5
  if (number >= 17 && number <= 21) return functionKey(number - 11, m);  // F6-F10
  return unknownKey();
}

// The body of a CSI or SS3 sequence: numbers separated by ";", then the final byte.
struct Sequence {
  std::array<int, 4> numbers{};  // an absent number is 0
  std::size_t count = 0;         // how many numbers were given
  bool plain = true;             // no private marker and no intermediate byte
  std::uint8_t final = 0;
};

// Reads the rest of a sequence whose first byte after the introducer is first. Nothing when
// the sequence is cut short: the bytes stopped coming, or a byte that ends it arrived.
std::optional<Sequence> readSequence(Decoding& d, std::uint8_t first) {
  Sequence s;
  std::optional<std::uint8_t> b = first;
  for (; b; b = soonSequenceByte(d)) {
    const std::uint8_t c = *b;
    if (c >= '0' && c <= '9') {
      if (s.count == 0) s.count = 1;
      int& n = s.numbers[s.count - 1];
      if (n < 10000) n = n * 10 + (c - '0');
    } else if (c == ';') {
      if (s.count == 0) s.count = 1;
      if (s.count < s.numbers.size())
        ++s.count;
      else
        s.plain = false;  // more numbers than any key sends
    } else if (c >= 0x3c && c <= 0x3f) {
      s.plain = false;  // "<", "=", ">", "?": a private form, no key
    } else if (c >= 0x20 && c <= 0x2f && c != '$') {
      s.plain = false;  // an intermediate byte: no key sends one ("$" is rxvt's Shift final)
    } else {
      s.final = c;
      return s;
    }
  }
  return std::nullopt;
}

// The number at position i, or 1 (no modifier) when it is absent.
int modifierAt(const Sequence& s, std::size_t i) { return i < s.count && s.numbers[i] != 0 ? s.numbers[i] : 1; }

Key linuxFunctionKey(Decoding& d, bool alt) {
  const auto b = soonSequenceByte(d);
  if (b && *b >= 'A' && *b <= 'E') return functionKey(*b - 'A' + 1, modifiersFrom(1, alt));  // F1-F5
  return unknownKey();
}

bool isPasteMark(const Sequence& s, int number) {
  return s.plain && s.final == '~' && s.count == 1 && s.numbers[0] == number;
}

constexpr int kPasteStart = 200, kPasteEnd = 201;

// rxvt's modifier parameters for its finals: Shift 2, Ctrl 5, Ctrl-Shift 6.
constexpr int kShift = 2, kCtrl = 5, kCtrlShift = 6;

// ESC [ ...: xterm's keys with their modifiers, the Linux console's F1-F5, rxvt's forms, and
// the marks of a bracketed paste, which are no key; alt when an Esc came before.
std::optional<Key> csiKey(Decoding& d, bool alt) {
  const auto first = soonSequenceByte(d);
  if (!first) return unknownKey();  // Alt-[
  if (*first == '[') return linuxFunctionKey(d, alt);
  const auto s = readSequence(d, *first);
  if (!s || !s->plain) return unknownKey();
  // The Esc before a paste's mark was the Esc key.
  const std::optional<Key> beforeMark = alt ? std::optional<Key>(charKey(ascii::Escape)) : std::nullopt;
  if (isPasteMark(*s, kPasteStart)) {
    d.state.pasting = true;
    return beforeMark;
  }
  if (isPasteMark(*s, kPasteEnd)) return beforeMark;
  const int number = s->numbers[0];
  switch (s->final) {
    case '~': return numberedKey(number, modifiersFrom(modifierAt(*s, 1), alt));
    case '^': return numberedKey(number, modifiersFrom(kCtrl, alt));
    case '$': return numberedKey(number, modifiersFrom(kShift, alt));
    case '@': return numberedKey(number, modifiersFrom(kCtrlShift, alt));
    case 'a':
    case 'b':
    case 'c':
    case 'd': return letterKey(static_cast<std::uint8_t>(s->final - 0x20), modifiersFrom(kShift, alt));
    default: return letterKey(s->final, modifiersFrom(s->count == 0 ? 1 : modifierAt(*s, s->count - 1), alt));
  }
}

// ESC O ...: cursor keys and F1-F4 in application mode, the keypad, rxvt's Ctrl-arrows; alt
// when an Esc came before.
Key ss3Key(Decoding& d, bool alt) {
  const auto first = soonSequenceByte(d);
  if (!first) return alt ? unknownKey() : extendedKey(scan::AltO);
  const auto s = readSequence(d, *first);
  if (!s || !s->plain) return unknownKey();
  const std::uint8_t f = s->final;
  const bool keypadCharacter = f == 'M' || (f >= 'j' && f <= 'y');
  if (keypadCharacter && alt) return unknownKey();  // as Alt with a digit or a sign
  if (f == 'M') return charKey(ascii::Enter);                                    // keypad Enter
  if (f >= 'j' && f <= 'y') return charKey(static_cast<std::uint8_t>(f - 0x40));  // keypad * + , - . / 0-9
  if (f >= 'a' && f <= 'd') return letterKey(static_cast<std::uint8_t>(f - 0x20), modifiersFrom(kCtrl, alt));
  return letterKey(f, modifiersFrom(s->count == 0 ? 1 : modifierAt(*s, s->count - 1), alt));
}

bool continuation(std::uint8_t b) { return (b & 0xc0) == 0x80; }

// A byte that begins no UTF-8 character: it and the continuation bytes that came with it are one key.
void brokenCharacter(Decoding& d) {
  while (const auto b = soonByte(d)) {
    if (!continuation(*b)) {
      d.state.held.unread(*b);
      break;
    }
  }
}

// The character typed as UTF-8 from its first byte on; nothing for bytes that are none.
std::optional<char32_t> utf8Character(Decoding& d, std::uint8_t lead) {
  const int more = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;
  if (more == 0) {
    brokenCharacter(d);
    return std::nullopt;
  }
  std::string bytes(1, static_cast<char>(lead));
  for (int i = 0; i < more; ++i) {
    const auto b = soonByte(d);
    if (!b) return std::nullopt;
    if (!continuation(*b)) {
      d.state.held.unread(*b);
      return std::nullopt;
    }
    bytes += static_cast<char>(*b);
  }
  const Utf8Char c = decodeUtf8(bytes, 0);  // refuses overlong forms, surrogates, beyond U+10FFFF
  if (c.fault != Utf8Fault::kNone) return std::nullopt;
  return c.codePoint;
}

bool printable(std::uint8_t b) { return b >= 0x20; }

// The keys of the nearest equivalent of u, a character the code page has no byte for: its
// first character, the others kept for the next keys. An equivalent with a control code in it
// is no character, as a glyph of one is not; an empty one (a combining accent) is no key.
std::optional<Key> equivalentKey(Decoding& d, char32_t u) {
  if (!d.state.transliteration) d.state.transliteration = std::make_unique<Transliteration>(*d.state.codePage);
  const std::optional<Text>& bytes = d.state.transliteration->bytesFor(u);
  if (!bytes || !std::all_of(bytes->begin(), bytes->end(), [](char b) { return printable(static_cast<std::uint8_t>(b)); }))
    return unknownKey();
  if (bytes->empty()) return std::nullopt;
  d.state.equivalentRest = bytes->substr(1);
  return charKey(static_cast<std::uint8_t>((*bytes)[0]));
}

// A character typed as UTF-8 is the byte whose glyph it is, or the bytes of its nearest
// equivalent where the code page has no glyph for it.
std::optional<Key> utf8Key(Decoding& d, std::uint8_t lead) {
  const std::optional<char32_t> u = utf8Character(d, lead);
  if (!u) return unknownKey();
  if (const auto byte = byteOf(*d.state.codePage, *u)) return printable(*byte) ? charKey(*byte) : unknownKey();
  return equivalentKey(d, *u);
}

// Esc twice at once: before a whole sequence it is Alt with that key (urxvt's Alt-F3 is
// ESC ESC [ 1 3 ~); otherwise the first is the Esc key and the second begins the next key.
std::optional<Key> escapeTwiceKey(Decoding& d) {
  const auto b = soonByte(d);
  if (b && *b == '[') return csiKey(d, true);
  if (b && *b == 'O') return ss3Key(d, true);
  if (b) d.state.held.unread(*b);
  d.state.held.unread(kEsc);
  return charKey(ascii::Escape);
}

// After an Esc: alone it is the Esc key; with more bytes at once, an Alt-key or a sequence.
std::optional<Key> escapeKey(Decoding& d) {
  const auto b = soonByte(d);
  if (!b) return charKey(ascii::Escape);
  if (*b == kEsc) return escapeTwiceKey(d);
  if (*b == '[') return csiKey(d, false);
  if (*b == 'O') return ss3Key(d, false);
  if (isLetter(*b)) return altLetterKey(*b);
  if (*b >= 0x80) (void)utf8Character(d, *b);  // read the whole character, so that it makes no key of its own
  // Alt with a digit, a sign, a control key or a non-ASCII character: no key the program knows.
  return unknownKey();
}

// An Esc inside a paste: the end mark, or bytes that are dropped with it. The terminal sends
// the end mark whole, so its bytes are waited for however they arrive.
void pasteEscape(Decoding& d) {
  for (const char expected : std::string_view("[201~")) {
    const std::uint8_t b = nextByte(d);
    if (b == static_cast<std::uint8_t>(expected)) continue;
    if (b == kEsc) d.state.held.unread(b);  // it may begin the end mark
    return;
  }
  d.state.pasting = false;
}

std::optional<Key> pastedKey(Decoding& d) {
  const std::uint8_t b = nextByte(d);
  if (b == kEsc) {
    pasteEscape(d);
    return std::nullopt;
  }
  if (b >= 0x80) return utf8Key(d, b);
  if (b < 0x20 || b == 0x7f) return std::nullopt;
  return charKey(b);
}

std::optional<Key> typedKey(Decoding& d) {
  const std::uint8_t b = nextByte(d);
  if (b == kEsc) return escapeKey(d);
  if (b >= 0x80) return utf8Key(d, b);
  return characterKey(b);
}

}  // namespace

void HeldBytes::unread(std::uint8_t b) {
  if (count == bytes.size()) return;  // no key puts back more than two; the store stays in bounds
  for (std::size_t i = count; i > 0; --i) bytes[i] = bytes[i - 1];
  bytes[0] = b;
  ++count;
}

std::uint8_t HeldBytes::take() {
  const std::uint8_t b = bytes[0];
  for (std::size_t i = 1; i < count; ++i) bytes[i - 1] = bytes[i];
  --count;
  return b;
}

Key decodeKey(KeyDecoder& state, ByteSource& source) {
  Decoding d{state, source};
  if (!state.equivalentRest.empty()) {
    const auto b = static_cast<std::uint8_t>(state.equivalentRest.front());
    state.equivalentRest.erase(0, 1);
    return charKey(b);
  }
  for (;;) {
    if (const std::optional<Key> key = d.state.pasting ? pastedKey(d) : typedKey(d)) return *key;
  }
}

}  // namespace tablorix
