#pragma once
// A keystroke: one character (code 1-255), or an extended key delivered as character 0 with
// its PC keyboard scan code.
#include <cstdint>

namespace tablorix {

struct Key {
  std::uint8_t character = 0;  // 0 for an extended key
  std::uint8_t scanCode = 0;   // meaningful only when character is 0
  bool extended() const { return character == 0; }
  bool operator==(const Key&) const = default;
};

inline Key charKey(std::uint8_t c) { return Key{c, 0}; }
inline Key extendedKey(std::uint8_t scan) { return Key{0, scan}; }

// The control characters that keys give and the program acts on.
namespace ascii {
inline constexpr std::uint8_t Backspace = 8, Enter = 13, CtrlQ = 17, Escape = 27;
}  // namespace ascii

// PC scan codes of the extended keys the program knows.
namespace scan {
inline constexpr std::uint8_t AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21,
                              AltU = 22, AltI = 23, AltO = 24, AltP = 25;
inline constexpr std::uint8_t AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35,
                              AltJ = 36, AltK = 37, AltL = 38;
inline constexpr std::uint8_t AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49,
                              AltM = 50;
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr std::uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // F1..F10 follow in turn
inline constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
                              CtrlHome = 119, CtrlPgUp = 132;
// A terminal sequence that names no PC key: an extended key that is in no table.
inline constexpr std::uint8_t Unknown = 255;
}  // namespace scan

}  // namespace tablorix
