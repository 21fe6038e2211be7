#pragma once
// Code page 437: the glyph every character byte shows as, and the byte a typed glyph stands for.
#include <cstdint>
#include <optional>

namespace tablorix {

// The Unicode code point of byte b's glyph; byte 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t b);

// The byte whose glyph is code point u, if there is one. A blank is byte 32, never byte 0.
std::optional<std::uint8_t> cp437Byte(char32_t u);

}  // namespace tablorix
