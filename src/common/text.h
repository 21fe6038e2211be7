#pragma once
// Text helpers shared by every subsystem. Texts are byte strings of 8-bit characters;
// positions are 1-based and a blank is code 32.
#include <climits>
#include <string>
#include <string_view>

namespace tablorix {

using Text = std::string;

inline constexpr int kRestOfText = INT_MAX;

// The end-of-file mark of DOS and CP/M files, Ctrl-Z, which their programs append after a
// file's last line or record: reading ends before it.
inline constexpr char kEndOfFileMark = '\x1A';

// Replaces in place, from position p of t, at most n characters by those of r; the count is
// also limited by r's length and by the characters of t present from p on. t keeps its length.
void overlay(Text& t, int p, int n, const Text& r);

// The characters of t from position p on, at most n of them; empty when p lies past the end.
Text substring(const Text& t, int p, int n = kRestOfText);

// t cut to n characters, or padded with blanks to n.
Text leftJustify(const Text& t, int n);

// The number at the start of t: leading blanks, an optional sign, digits, an optional decimal
// point with digits and an optional exponent; 0 when t does not begin with a number.
double numericValue(const Text& t);

// numericValue rounded to the nearest integer, halves away from zero.
double roundedNumericValue(const Text& t);

// A number as printed at the cursor: sign position (blank or "-"), digits, one trailing blank.
Text formatNumber(long n);

// Every character above "Z" (90) loses 32 from its code; nothing else changes. The rule of the
// single-key answers.
unsigned char upperCased(unsigned char c);

// "a" to "z" become "A" to "Z"; nothing else changes. The rule of names.
unsigned char upperCasedLetter(unsigned char c);
Text upperCasedLetters(Text t);

// Whether a and b are the same but for the case of the letters "a" to "z".
bool equalIgnoringCase(std::string_view a, std::string_view b);

// t without the blanks at its ends; without those at its end only.
Text trimBlanks(std::string_view t);
std::string_view trimTrailingBlanks(std::string_view t);

// What follows the last "/" of a path: the name itself.
Text lastPathPart(const Text& path);

// A count in a message with what it counts, the word for one or for more: "1 record", "2
// records"; without a word for more, the word for one and "s".
std::string counted(long n, std::string_view one);
std::string counted(long n, std::string_view one, std::string_view more);

}  // namespace tablorix
