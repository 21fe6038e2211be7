#pragma once
// Names matched as people write them: Unicode's case folding of the letters the program's code
// pages hold (Latin, Greek, Cyrillic), so that "größe", "GRÖSSE" and "GRÖßE" are one name.
#include <string>
#include <string_view>

namespace tablorix {

// The UTF-8 text with each letter of those scripts as its folded form (a lower-case letter;
// ß and ẞ as "ss"); every other character, and bytes that are not UTF-8, as they stand.
std::string caseFolded(std::string_view utf8);

// Whether the code point's folded form is another: an upper-case letter (or ß, folded as "ss").
bool foldsToAnother(char32_t u);

// Whether two UTF-8 texts are the same but for the case of their letters.
bool sameFolded(std::string_view a, std::string_view b);

}  // namespace tablorix
