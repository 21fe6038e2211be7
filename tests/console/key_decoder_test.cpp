/*
 * Feeds the decoder the bytes that terminals send and compares the keys that come out. decodeAll
 * plays a list of bursts through a BurstSource into a new KeyDecoder and calls decodeKey until
 * bytes and leftovers are used up. The pause between two bursts is what tells a lone Esc from the
 * start of a sequence. All tests but two hand their tables to checkCases, which uses the default
 * code page; those two call decodeAll with a code page for each row. No decoder state passes from
 * one row to the next.
 */
#include "console/key_decoder.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tablorix {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Key
// and not in the unnamed one below. The codes are printed as int: a failing Ctrl-C shows as
// "character 3" and not as a raw control byte.
void PrintTo(const Key& k, std::ostream* os) {
  if (k.extended())
    *os << "extended " << int{k.scanCode};
  else
    *os << "character " << int{k.character};
}

namespace {

// Thrown by next() when all bursts are used up and caught in decodeAll. Being a type of its own,
// it cannot hide another exception, which still fails the test.
struct NoMoreBytes {};

// The terminal's bytes as bursts: the bytes of one burst arrive together, and between two
// bursts lies a pause longer than the sequence wait.
struct BurstSource : ByteSource {
  std::vector<std::string> bursts;
  // The next byte to hand out is bursts[burst][pos]. pos may equal the size of its burst, which
  // means that the burst is used up but the pause after it has not yet been passed.
  std::size_t burst = 0, pos = 0;

  explicit BurstSource(std::vector<std::string> b) : bursts(std::move(b)) {}
  // Also moves the position: it steps over finished and empty bursts to the next byte there is.
  // The test of burst against the size comes first, so that bursts is not indexed past its end.
  bool exhausted() {
    while (burst < bursts.size() && pos == bursts[burst].size()) ++burst, pos = 0;
    return burst == bursts.size();
  }
  // Waits as long as it takes, so it crosses the pause between two bursts: the call to exhausted()
  // has already moved on to the next one.
  std::uint8_t next() override {
    if (exhausted()) throw NoMoreBytes{};
    // char may be signed, so the cast is needed to give a byte such as 0xC3 as 195 and not as a
    // negative number.
    return static_cast<std::uint8_t>(bursts[burst][pos++]);
  }
  // Must not call exhausted(), which would step into the next burst. At the end of a burst it
  // answers with nothing, as if the wait had run out: for the bursts "\x1b" and "a" the decoder
  // sees a lone Esc, and the "a" is left for the next key.
  std::optional<std::uint8_t> nextSoon() override {
    if (burst < bursts.size() && pos < bursts[burst].size()) return static_cast<std::uint8_t>(bursts[burst][pos++]);
    return std::nullopt;
  }
};

// Gives every key the bursts produce, in order. Each call has its own source and decoder, so an
// unfinished paste or a byte held back cannot reach another case.
std::vector<Key> decodeAll(const std::vector<std::string>& bursts, const CodePage& codePage = defaultCodePage()) {
  BurstSource source(bursts);
  // The values go by position, so a change in the order of KeyDecoder's parts has to be followed
  // here. The decoder keeps a pointer to the code page, which the caller's object outlives.
  KeyDecoder d{{}, false, &codePage, {}, {}};
  std::vector<Key> keys;
  // Keys can still be due when the last byte has been read, hence the two further conditions of
  // the loop. A euro sign in code page 437 is one character but gives E, U and R: the last two
  // come from equivalentRest with the source already empty.
  try {
    while (!source.exhausted() || d.held || !d.equivalentRest.empty()) keys.push_back(decodeKey(d, source));
  } catch (const NoMoreBytes&) {
    // the bytes ended inside something that is no key (a paste's marks)
  }
  // Running out of bytes is no failure: the keys decoded before it are the result. For a paste
  // that holds nothing but sequences that is an empty list.
  return keys;
}

struct Case {
  const char* name;
  // A hex escape takes in every hex digit that follows it, so literals are split before 0-9, a-f
  // and A-F: "\x1b" "a" is Esc and a letter, while "\x1ba" would be a single escape. "\x1bq" needs
  // no split.
  std::vector<std::string> bursts;
  // Compared as a whole list, so a key too many or too few fails as well as a wrong one.
  std::vector<Key> keys;
};

Key ch(int c) { return charKey(static_cast<std::uint8_t>(c)); }
Key ex(int s) { return extendedKey(static_cast<std::uint8_t>(s)); }
// Counts n from 1 and relies on the ten codes of each group being consecutive: fn(scan::F1, 10) is
// the code of F1 plus 9.
Key fn(std::uint8_t first, int n) { return ex(first + n - 1); }
// The one answer for input that names no key: unknown sequences, malformed UTF-8 and characters
// that can be neither stored nor replaced. It is still a key in the list, unlike the marks of a
// paste, which give none.
const Key kUnknown = extendedKey(scan::Unknown);

void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bursts), c.keys) << c.name;
}

// Different bytes meet in one key here: CR and LF both give 13, DEL and Ctrl-H both give 8. The
// other control codes come through under their own number, except NUL. Its row builds the string
// with a length, because a plain "\0" literal would convert to an empty string.
TEST(KeyDecoder, CharactersByTheirCodes) {
  checkCases({
      {"letters and digits", {"aZ9 ~"}, {ch('a'), ch('Z'), ch('9'), ch(' '), ch('~')}},
      {"Enter as CR", {"\r"}, {ch(13)}},
      {"Enter as LF", {"\n"}, {ch(13)}},
      {"Backspace as DEL", {"\x7f"}, {ch(8)}},
      {"Backspace as Ctrl-H", {"\x08"}, {ch(8)}},
      {"Tab", {"\t"}, {ch(9)}},
      {"Ctrl-A", {"\x01"}, {ch(1)}},
      {"Ctrl-C is a character", {"\x03"}, {ch(3)}},
      {"Ctrl-Q and Ctrl-S", {"\x11\x13"}, {ch(17), ch(19)}},
      {"Ctrl-Z is a character", {"\x1a"}, {ch(26)}},
      {"Ctrl-backslash", {"\x1c"}, {ch(28)}},
      {"Ctrl-Space has no character code", {std::string(1, '\0')}, {kUnknown}},
  });
}

// What follows an Esc without a pause decides its meaning. In Esc Esc a, the first Esc is a key
// and the second makes Alt-A with the letter. An Esc directly before the start mark of a paste
// stays an Esc and does not turn the mark into an Alt form. Esc O is Alt-O if nothing follows or
// if the next byte cannot end an SS3 sequence; that byte, such as CR, must then come out as the
// next key.
TEST(KeyDecoder, EscAloneOrTwiceAndAltLetters) {
  checkCases({
      {"lone Esc", {"\x1b"}, {ch(27)}},
      {"Esc, a pause, then a letter", {"\x1b", "a"}, {ch(27), ch('a')}},
      {"Esc twice at once", {"\x1b\x1b"}, {ch(27), ch(27)}},
      {"Esc three times at once", {"\x1b\x1b\x1b"}, {ch(27), ch(27), ch(27)}},
      {"Esc twice, then a letter", {"\x1b\x1b" "a"}, {ch(27), ex(scan::AltA)}},
      {"Esc twice, then a digit", {"\x1b\x1b" "1"}, {ch(27), kUnknown}},
      {"Esc, a pause, then Up", {"\x1b", "\x1b[A"}, {ch(27), ex(scan::Up)}},
      {"Esc, then a paste at once", {"\x1b\x1b[200~ab\x1b[201~"}, {ch(27), ch('a'), ch('b')}},
      {"Alt-a", {"\x1b" "a"}, {ex(scan::AltA)}},
      {"Alt-A (shifted)", {"\x1b" "A"}, {ex(scan::AltA)}},
      {"Alt-Q, first of the top row", {"\x1bq"}, {ex(scan::AltQ)}},
      {"Alt-P, last of the top row", {"\x1bp"}, {ex(scan::AltP)}},
      {"Alt-L, last of the middle row", {"\x1bl"}, {ex(scan::AltL)}},
      {"Alt-Z", {"\x1bz"}, {ex(scan::AltZ)}},
      {"Alt-M, last of the bottom row", {"\x1bM"}, {ex(scan::AltM)}},
      {"Alt-D, Alt-U, Alt-S, Alt-H", {"\x1b" "d", "\x1bu", "\x1bs", "\x1bh"},
       {ex(scan::AltD), ex(scan::AltU), ex(scan::AltS), ex(scan::AltH)}},
      {"Alt-O, not SS3", {"\x1bO"}, {ex(scan::AltO)}},
      {"Alt-O, then Enter", {"\x1bO\r"}, {ex(scan::AltO), ch(13)}},
  });
}

// xterm and VTE-based emulators, in normal and in application cursor mode.
TEST(KeyDecoder, XtermSequences) {
  // The modifier number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl: 6 is Ctrl-Shift, 7 is
  // Ctrl-Alt. Ctrl outranks Shift, so 1;6D is Ctrl-Left, and on function keys Alt outranks Ctrl,
  // so 1;7Q is Alt-F2. The numbers before the tilde have a gap: 15 is F5, but 17 is F6 and 21 is
  // F10.
  checkCases({
      {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {ex(scan::Up), ex(scan::Down), ex(scan::Right), ex(scan::Left)}},
      {"arrows after smkx", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {ex(scan::Up), ex(scan::Down), ex(scan::Right), ex(scan::Left)}},
      {"Home and End", {"\x1b[H\x1b[F"}, {ex(scan::Home), ex(scan::End)}},
      {"Home and End after smkx", {"\x1bOH\x1bOF"}, {ex(scan::Home), ex(scan::End)}},
      {"Ins Del PgUp PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {ex(scan::Ins), ex(scan::Del), ex(scan::PgUp), ex(scan::PgDn)}},
      {"F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {fn(scan::F1, 1), fn(scan::F1, 2), fn(scan::F1, 3), fn(scan::F1, 4)}},
      {"F5-F10", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
       {fn(scan::F1, 5), fn(scan::F1, 6), fn(scan::F1, 7), fn(scan::F1, 8), fn(scan::F1, 9), fn(scan::F1, 10)}},
      {"Ctrl-Left and Ctrl-Right", {"\x1b[1;5D\x1b[1;5C"}, {ex(scan::CtrlLeft), ex(scan::CtrlRight)}},
      {"Ctrl-Home and Ctrl-End", {"\x1b[1;5H\x1b[1;5F"}, {ex(scan::CtrlHome), ex(scan::CtrlEnd)}},
      {"Ctrl-PgUp and Ctrl-PgDn", {"\x1b[5;5~\x1b[6;5~"}, {ex(scan::CtrlPgUp), ex(scan::CtrlPgDn)}},
      {"Ctrl-Shift-Left counts as Ctrl-Left", {"\x1b[1;6D"}, {ex(scan::CtrlLeft)}},
      {"Shift-Up counts as Up, as on the PC", {"\x1b[1;2A"}, {ex(scan::Up)}},
      {"Shift-F1 and Shift-F10", {"\x1b[1;2P\x1b[21;2~"}, {fn(scan::ShiftF1, 1), fn(scan::ShiftF1, 10)}},
      {"Ctrl-F1 and Ctrl-F5", {"\x1b[1;5P\x1b[15;5~"}, {fn(scan::CtrlF1, 1), fn(scan::CtrlF1, 5)}},
      {"Alt-F3, Alt-F4, Alt-F10", {"\x1b[1;3R\x1b[1;3S\x1b[21;3~"}, {fn(scan::AltF1, 3), fn(scan::AltF1, 4), fn(scan::AltF1, 10)}},
      {"Ctrl-Alt-F2 counts as Alt-F2", {"\x1b[1;7Q"}, {fn(scan::AltF1, 2)}},
      {"F1 with a modifier in SS3 form", {"\x1bO5P"}, {fn(scan::CtrlF1, 1)}},
      {"keypad in application mode", {"\x1bOM\x1bOk\x1bOp\x1bOy"}, {ch(13), ch('+'), ch('0'), ch('9')}},
  });
}

// xterm with metaSendsEscape, which the program asks for: Alt with a letter is Esc and the
// letter; Alt with a key of a sequence is the sequence's modifier 3.
TEST(KeyDecoder, XtermAltForms) {
  // Alt with a key that has no Alt code has to give one unknown key. Dropping the modifier would
  // make Alt-Up move like Up, and splitting "\x1b\r" would give Esc and then Enter, two keys that
  // were not pressed.
  checkCases({
      {"Alt-letters", {"\x1b" "a", "\x1b" "f", "\x1bh", "\x1bn", "\x1bq", "\x1bs", "\x1bu"},
       {ex(scan::AltA), ex(scan::AltF), ex(scan::AltH), ex(scan::AltN), ex(scan::AltQ), ex(scan::AltS), ex(scan::AltU)}},
      {"Alt-F1, Alt-F3, Alt-F4, Alt-F5", {"\x1b[1;3P\x1b[1;3R\x1b[1;3S\x1b[15;3~"},
       {fn(scan::AltF1, 1), fn(scan::AltF1, 3), fn(scan::AltF1, 4), fn(scan::AltF1, 5)}},
      {"Alt-arrows name no key", {"\x1b[1;3A\x1b[1;3B\x1b[1;3C\x1b[1;3D"}, {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"Alt-Home, Alt-End, Alt-PgUp, Alt-PgDn name no key", {"\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~"},
       {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"Alt-Ins and Alt-Del name no key", {"\x1b[2;3~\x1b[3;3~"}, {kUnknown, kUnknown}},
      {"Alt-Ctrl-PgDn names no key", {"\x1b[6;7~"}, {kUnknown}},
      {"Alt-Enter, Alt-Backspace, Alt-Tab", {"\x1b\r", "\x1b\x7f", "\x1b\t"}, {kUnknown, kUnknown, kUnknown}},
      {"Alt-Esc", {"\x1b\x1b"}, {ch(27), ch(27)}},
  });
}

// VTE (xfce4-terminal, GNOME Terminal) sends xterm's forms, and Esc before an Alt-letter always.
TEST(KeyDecoder, VteSequences) {
  // Backspace sends 0x7f and Ctrl-Backspace sends 8, and both end as character 8, so they cannot
  // be told apart after decoding.
  checkCases({
      {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {ex(scan::Up), ex(scan::Down), ex(scan::Right), ex(scan::Left)}},
      {"Home, End, Ins, Del, PgUp, PgDn", {"\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {ex(scan::Home), ex(scan::End), ex(scan::Ins), ex(scan::Del), ex(scan::PgUp), ex(scan::PgDn)}},
      {"F1, F4, F5, F10", {"\x1bOP\x1bOS\x1b[15~\x1b[21~"}, {fn(scan::F1, 1), fn(scan::F1, 4), fn(scan::F1, 5), fn(scan::F1, 10)}},
      {"Ctrl-Left, Ctrl-Home, Ctrl-PgDn", {"\x1b[1;5D\x1b[1;5H\x1b[6;5~"}, {ex(scan::CtrlLeft), ex(scan::CtrlHome), ex(scan::CtrlPgDn)}},
      {"Backspace and Ctrl-Backspace", {"\x7f\x08"}, {ch(8), ch(8)}},
      {"keypad Enter", {"\r"}, {ch(13)}},
      {"Alt-letters", {"\x1b" "a", "\x1b" "d", "\x1bS"}, {ex(scan::AltA), ex(scan::AltD), ex(scan::AltS)}},
      {"Alt-F3 and Alt-F4", {"\x1b[1;3R\x1b[1;3S"}, {fn(scan::AltF1, 3), fn(scan::AltF1, 4)}},
      {"Alt-Up and Alt-PgDn name no key", {"\x1b[1;3A\x1b[6;3~"}, {kUnknown, kUnknown}},
      {"Alt-Backspace names no key", {"\x1b\x7f"}, {kUnknown}},
  });
}

// tmux sends the same bytes whatever the pane's TERM; screen passes on the same forms.
TEST(KeyDecoder, TmuxAndScreenSequences) {
  // The first number names the key only before a tilde. In "\x1b[1;5~" the 1 is Home, while in
  // "\x1b[1;5D" it merely holds the place and the D names the key.
  checkCases({
      {"tmux Home and End", {"\x1b[1~\x1b[4~"}, {ex(scan::Home), ex(scan::End)}},
      {"tmux F1 and F5", {"\x1bOP\x1b[15~"}, {fn(scan::F1, 1), fn(scan::F1, 5)}},
      {"tmux Ctrl-PgUp", {"\x1b[5;5~"}, {ex(scan::CtrlPgUp)}},
      {"tmux Ctrl-Left", {"\x1b[1;5D"}, {ex(scan::CtrlLeft)}},
      {"tmux Alt-F4", {"\x1b[1;3S"}, {fn(scan::AltF1, 4)}},
      {"tmux Alt-letter", {"\x1b" "f"}, {ex(scan::AltF)}},
      {"tmux Alt-Up and Alt-PgDn name no key", {"\x1b[1;3A\x1b[6;3~"}, {kUnknown, kUnknown}},
      {"screen Ctrl-Home on its Home form", {"\x1b[1;5~"}, {ex(scan::CtrlHome)}},
      {"screen Ctrl-End on its End form", {"\x1b[4;5~"}, {ex(scan::CtrlEnd)}},
  });
}

// GNU screen sends its own entry's forms for the keys it knows, and passes on the outer
// terminal's for those it does not (here an xterm's).
TEST(KeyDecoder, ScreenSequences) {
  // Both ways of naming a key may arrive in one session, so the rows mix them: Home as 1~ beside
  // arrows with a letter at the end.
  checkCases({
      {"F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {fn(scan::F1, 1), fn(scan::F1, 2), fn(scan::F1, 3), fn(scan::F1, 4)}},
      {"F5 and F10", {"\x1b[15~\x1b[21~"}, {fn(scan::F1, 5), fn(scan::F1, 10)}},
      {"Home, End, Ins, Del, PgUp, PgDn", {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {ex(scan::Home), ex(scan::End), ex(scan::Ins), ex(scan::Del), ex(scan::PgUp), ex(scan::PgDn)}},
      {"arrows, and after smkx", {"\x1b[A\x1bOB"}, {ex(scan::Up), ex(scan::Down)}},
      {"the outer Ctrl-Left and Ctrl-PgUp", {"\x1b[1;5D\x1b[5;5~"}, {ex(scan::CtrlLeft), ex(scan::CtrlPgUp)}},
      {"Alt-letters", {"\x1b" "f", "\x1bn"}, {ex(scan::AltF), ex(scan::AltN)}},
      {"the outer Alt-F3 and Alt-F4", {"\x1b[1;3R\x1b[1;3S"}, {fn(scan::AltF1, 3), fn(scan::AltF1, 4)}},
      {"the outer Alt-Left and Alt-PgDn name no key", {"\x1b[1;3D\x1b[6;3~"}, {kUnknown, kUnknown}},
  });
}

TEST(KeyDecoder, LinuxConsoleSequences) {
  // In "\x1b[[A" the second bracket does not end the sequence; one more byte belongs to it, or the
  // A would be typed as a letter. If a pause comes instead, the sequence is one unknown key and
  // the later x is a key again.
  checkCases({
      {"F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
       {fn(scan::F1, 1), fn(scan::F1, 2), fn(scan::F1, 3), fn(scan::F1, 4), fn(scan::F1, 5)}},
      {"F6 and F10", {"\x1b[17~\x1b[21~"}, {fn(scan::F1, 6), fn(scan::F1, 10)}},
      {"Home End Ins Del", {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~"}, {ex(scan::Home), ex(scan::End), ex(scan::Ins), ex(scan::Del)}},
      {"PgUp PgDn", {"\x1b[5~\x1b[6~"}, {ex(scan::PgUp), ex(scan::PgDn)}},
      {"arrows", {"\x1b[A\x1b[D"}, {ex(scan::Up), ex(scan::Left)}},
      {"keypad 5", {"\x1b[G"}, {kUnknown}},
      {"F-key form cut short", {"\x1b[[", "x"}, {kUnknown, ch('x')}},
      {"Shift-F1 and Shift-F10 send F11 and F20, no key", {"\x1b[23~\x1b[34~"}, {kUnknown, kUnknown}},
      {"Alt-letters (the keymap's Esc prefix)", {"\x1b" "a", "\x1bq"}, {ex(scan::AltA), ex(scan::AltQ)}},
      {"Alt-Enter and Alt-Backspace name no key", {"\x1b\r", "\x1b\x7f"}, {kUnknown, kUnknown}},
      {"an Esc before its F1 form is Alt-F1", {"\x1b\x1b[[A"}, {fn(scan::AltF1, 1)}},
  });
}

// rxvt and urxvt: Home and End of their own, F1-F4 in the old form, modifiers as finals, and
// Alt as an Esc before the key's own sequence.
TEST(KeyDecoder, RxvtSequences) {
  // The last byte carries the modifier here: 21~ is F10 and 21^ is Ctrl-F10. A dollar sign must
  // end the sequence at once, unlike the space in "\x1b[1 q", or the x typed after Shift-Home
  // would be swallowed. The Esc in front adds Alt to whatever the sequence says, so Esc with 12^
  // is Ctrl and Alt together and counts as Alt-F2. F11 and Shift-F1 send the same 23~, so neither
  // gets a key.
  checkCases({
      {"arrows, and after smkx", {"\x1b[A\x1b[D\x1bOB\x1bOC"}, {ex(scan::Up), ex(scan::Left), ex(scan::Down), ex(scan::Right)}},
      {"Ins, Del, PgUp, PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {ex(scan::Ins), ex(scan::Del), ex(scan::PgUp), ex(scan::PgDn)}},
      {"F5, F6 and F10", {"\x1b[15~\x1b[17~\x1b[21~"}, {fn(scan::F1, 5), fn(scan::F1, 6), fn(scan::F1, 10)}},
      {"Ctrl-F1 and Ctrl-F10", {"\x1b[11^\x1b[21^"}, {fn(scan::CtrlF1, 1), fn(scan::CtrlF1, 10)}},
      {"Shift-F1 sends F11's form, no key", {"\x1b[23~"}, {kUnknown}},
      {"Alt-letters", {"\x1b" "a", "\x1bs"}, {ex(scan::AltA), ex(scan::AltS)}},
      {"Alt-F1, Alt-F3, Alt-F4, Alt-F10", {"\x1b\x1b[11~\x1b\x1b[13~\x1b\x1b[14~\x1b\x1b[21~"},
       {fn(scan::AltF1, 1), fn(scan::AltF1, 3), fn(scan::AltF1, 4), fn(scan::AltF1, 10)}},
      {"Alt-F3, then a letter", {"\x1b\x1b[13~" "e"}, {fn(scan::AltF1, 3), ch('e')}},
      {"Alt-arrows name no key", {"\x1b\x1b[A\x1b\x1b[B\x1b\x1b[C\x1b\x1b[D"}, {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"Alt-arrows after smkx name no key", {"\x1b\x1bOA\x1b\x1bOD"}, {kUnknown, kUnknown}},
      {"Alt-PgUp, Alt-PgDn, Alt-Home, Alt-End name no key", {"\x1b\x1b[5~\x1b\x1b[6~\x1b\x1b[7~\x1b\x1b[8~"},
       {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"Alt-Ctrl-PgDn and Alt-Ctrl-Left name no key", {"\x1b\x1b[6^\x1b\x1bOd"}, {kUnknown, kUnknown}},
      {"Alt-Shift-Up names no key", {"\x1b\x1b[a"}, {kUnknown}},
      {"Alt-Ctrl-F2 counts as Alt-F2", {"\x1b\x1b[12^"}, {fn(scan::AltF1, 2)}},
      {"Alt with the keypad's Enter names no key", {"\x1b\x1bOM"}, {kUnknown}},
      {"Alt-Esc", {"\x1b\x1b"}, {ch(27), ch(27)}},
      {"Home and End", {"\x1b[7~\x1b[8~"}, {ex(scan::Home), ex(scan::End)}},
      {"F1 and F4 in the old form", {"\x1b[11~\x1b[14~"}, {fn(scan::F1, 1), fn(scan::F1, 4)}},
      {"Ctrl-PgUp, Ctrl-PgDn, Ctrl-Home, Ctrl-End", {"\x1b[5^\x1b[6^\x1b[7^\x1b[8^"},
       {ex(scan::CtrlPgUp), ex(scan::CtrlPgDn), ex(scan::CtrlHome), ex(scan::CtrlEnd)}},
      {"Shift-Home ends at its dollar sign", {"\x1b[7$x"}, {ex(scan::Home), ch('x')}},
      {"Ctrl-Left and Ctrl-Right", {"\x1bOd\x1bOc"}, {ex(scan::CtrlLeft), ex(scan::CtrlRight)}},
      {"Shift-Up", {"\x1b[a"}, {ex(scan::Up)}},
  });
}

// A sequence the program has no key for is one extended key; the bytes after it are keys again.
TEST(KeyDecoder, UnrecognisedSequencesAreOneKey) {
  // The byte that breaks off a sequence is not lost: after "\x1b[1" a CR is still Enter, and an
  // Esc starts the next sequence. The number of twenty nines does not fit in 64 bits; it must
  // neither wrap round to the number of a real key nor spill digits as typed text.
  checkCases({
      {"F11 and F12", {"\x1b[23~x\x1b[24~"}, {kUnknown, ch('x'), kUnknown}},
      {"Ctrl-Up and Ctrl-Down", {"\x1b[1;5A\x1b[1;5B"}, {kUnknown, kUnknown}},
      {"Alt-Left and Ctrl-Del", {"\x1b[1;3D\x1b[3;5~"}, {kUnknown, kUnknown}},
      {"Shift-Tab", {"\x1b[Z"}, {kUnknown}},
      {"a private form", {"\x1b[?1;2c"}, {kUnknown}},
      {"an intermediate byte", {"\x1b[1 q"}, {kUnknown}},
      {"more numbers than any key", {"\x1b[1;2;3;4;5~"}, {kUnknown}},
      {"Alt-[ alone", {"\x1b["}, {kUnknown}},
      {"cut short by a pause", {"\x1b[1;5", "D"}, {kUnknown, ch('D')}},
      {"cut short by a control byte", {"\x1b[1\r"}, {kUnknown, ch(13)}},
      {"cut short by an Esc", {"\x1b[1\x1b[A"}, {kUnknown, ex(scan::Up)}},
      {"SS3 with an unknown final", {"\x1bOz"}, {kUnknown}},
      {"Alt-digit", {"\x1b" "1"}, {kUnknown}},
      {"Alt-Enter", {"\x1b\r"}, {kUnknown}},
      {"Alt-Backspace", {"\x1b\x7f"}, {kUnknown}},
      {"Alt with a non-ASCII letter", {"\x1b\xc3\xa9x"}, {kUnknown, ch('x')}},
      {"a long number stays one key", {"\x1b[99999999999999999999~"}, {kUnknown}},
  });
}

TEST(KeyDecoder, Utf8InputIsItsCodePage437Byte) {
  // Code page 437 shows the left arrow for byte 27, so storing a typed arrow as its byte would act
  // as Esc; such glyphs are refused. The house is allowed and gives character 127, which differs
  // from the raw byte 0x7f, decoded as Backspace. The overlong "\xe0\x81\xa9" works out to 64 + 41
  // = 105, the letter i, and must not be typed as one. Two stray continuation bytes in a row make
  // a single unknown key.
  checkCases({
      {"e acute", {"\xc3\xa9"}, {ch(0x82)}},
      {"no-break space", {"\xc2\xa0"}, {ch(0xff)}},
      {"light shade", {"\xe2\x96\x91"}, {ch(0xb0)}},
      {"glyphs of control codes (smiley, arrow of Esc, note of Enter, Backspace's) are no characters",
       {"\xe2\x98\xba", "\xe2\x86\x90", "\xe2\x99\xaa", "\xe2\x97\x98"}, {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"house is byte 127", {"\xe2\x8c\x82"}, {ch(0x7f)}},
      {"a four-byte character has no glyph, nor an equivalent", {"\xf0\x9f\x98\x80"}, {kUnknown}},
      {"text mixes with glyphs", {"a\xc3\xbc" "b"}, {ch('a'), ch(0x81), ch('b')}},
      {"a stray continuation byte", {"\x80\x80x"}, {kUnknown, ch('x')}},
      {"an invalid lead byte", {"\xff"}, {kUnknown}},
      {"an overlong form", {"\xc0\x80"}, {kUnknown}},
      {"an overlong three-byte form", {"\xe0\x81\xa9"}, {kUnknown}},
      {"a surrogate", {"\xed\xa0\x80"}, {kUnknown}},
      {"cut short by a pause", {"\xc3", "a"}, {kUnknown, ch('a')}},
      {"cut short by a letter", {"\xe2\x98" "a"}, {kUnknown, ch('a')}},
  });
}

// A typed character is stored as the byte of the code page the database is in, or is no
// character where that code page has none.
TEST(KeyDecoder, Utf8InputIsTheCodePagesByte) {
  // The same byte stands for different characters: 0x9b is the cent sign in 437 and the o with a
  // stroke in 850. In the other direction, the euro sign is 0x80 in 1252 and 0xd5 in 858.
  const struct {
    int codePage;
    const char* typed;
    std::vector<Key> keys;
  } cases[] = {
      {850, "\xc3\xb8", {ch(0x9b)}},                  // o with a stroke
      {437, "\xc2\xa2", {ch(0x9b)}},                  // cent sign
      {1252, "\xe2\x82\xac", {ch(0x80)}},            // euro sign
      {858, "\xe2\x82\xac", {ch(0xd5)}},
      {852, "\xc5\x99", {ch(0xfd)}},                  // r with a caron
      {865, "\xc3\xb8", {ch(0x9b)}},
      {1252, "\xe2\x86\x90", {kUnknown}},            // Esc's arrow stays no character
      {1252, "\xef\xbf\xbd", {kUnknown}},            // the mark of a byte without a character
  };
  // The result of findCodePage is dereferenced unchecked, so a new row may use only numbers it
  // knows.
  for (const auto& c : cases)
    EXPECT_EQ(decodeAll({c.typed}, *findCodePage(c.codePage)), c.keys) << c.codePage << " " << c.typed;
}

// A character the code page lacks is typed as its nearest equivalent, as --translit stores it
// in an import: one key for each of the equivalent's characters, in turn, then the keys typed
// after it. Only a character with no equivalent is no character.
TEST(KeyDecoder, CharactersTheCodePageLacksAreTypedAsTheirEquivalents) {
  // The equivalents depend on the C library, so where it offers none the test is skipped instead
  // of failing on every row.
  if (!Transliteration(defaultCodePage()).available()) GTEST_SKIP() << "the C library cannot transliterate";
  const struct {
    const char* name;
    int codePage;
    std::vector<std::string> bursts;
    // An empty equivalent and a missing one differ: the combining accent gives no key at all, the
    // snowman one unknown key. With Alt the equivalent is not used, so Esc and the euro sign leave
    // no E, U or R behind and y comes next.
    std::vector<Key> keys;
  } cases[] = {
      {"L with a stroke", 437, {"\xc5\x81"}, {ch('L')}},
      {"quotation marks", 437, {"\xe2\x80\x9c" "a\xe2\x80\x9d"}, {ch('"'), ch('a'), ch('"')}},
      {"euro sign, three characters then the next key", 437, {"\xe2\x82\xac", "x"}, {ch('E'), ch('U'), ch('R'), ch('x')}},
      {"o with a stroke, which 850 has", 437, {"\xc3\xb8"}, {ch('o')}},
      {"the equivalent is in the code page's own bytes", 850, {"\xc5\x81\xc3\xb8"}, {ch('L'), ch(0x9b)}},
      {"a combining accent is dropped", 437, {"e\xcc\x81" "f"}, {ch('e'), ch('f')}},
      {"no equivalent", 437, {"\xe2\x98\x83"}, {kUnknown}},
      {"an equivalent in a paste", 437, {"\x1b[200~\xe2\x82\xac!\x1b[201~"}, {ch('E'), ch('U'), ch('R'), ch('!')}},
      {"Alt with a character the code page lacks is no key at all", 437, {"\x1b\xe2\x82\xac", "y"}, {kUnknown, ch('y')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bursts, *findCodePage(c.codePage)), c.keys) << c.name;
}

// Between the marks of a bracketed paste only characters are typed: its line ends, tabs,
// control bytes and sequences do nothing, and a glyph of a control code is refused.
TEST(KeyDecoder, BracketedPasteTypesOnlyCharacters) {
  // The marks themselves return no key; decodeKey reads on past them. A pause does not cut a
  // sequence short inside a paste: in "cd\x1b[2", "01~e" the end mark must still be recognised, or
  // 0, 1 and ~ would be typed. After the end mark CR is Enter again. A raw control byte vanishes
  // silently, whereas the glyph of one gives an unknown key.
  checkCases({
      {"a paste types its characters", {"\x1b[200~ab\x1b[201~x"}, {ch('a'), ch('b'), ch('x')}},
      {"line ends, tabs and control bytes do nothing", {"\x1b[200~a\r\nb\t\x01\x7f" "c\x1b[201~\r"},
       {ch('a'), ch('b'), ch('c'), ch(13)}},
      {"the glyph of Esc in a pasted text", {"\x1b[200~Caf\xc3\xa9 \xe2\x86\x90" "Exit\x1b[201~"},
       {ch('C'), ch('a'), ch('f'), ch(0x82), ch(' '), kUnknown, ch('E'), ch('x'), ch('i'), ch('t')}},
      {"keys inside a paste are none", {"\x1b[200~\x1b[A\x1bq\x1b" "d\x1b[201~"}, {}},
      {"a paste split across reads", {"\x1b[200~ab", "cd\x1b[2", "01~e"}, {ch('a'), ch('b'), ch('c'), ch('d'), ch('e')}},
      {"an empty paste", {"\x1b[200~\x1b[201~y"}, {ch('y')}},
      {"an end mark alone is nothing", {"\x1b[201~z"}, {ch('z')}},
  });
}

}  // namespace
}  // namespace tablorix
