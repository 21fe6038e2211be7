#pragma once
// JSON texts for exports: strings and flat objects of strings, enough for an array of objects
// or JSON Lines (one object a line). The texts are UTF-8 byte strings.
#include <span>
#include <string_view>

#include "common/text.h"

namespace tablorix {

// Appends utf8 as a JSON string: in quotes, with the quote, the backslash and the control
// characters U+0000-U+001F escaped and every other character as its UTF-8 bytes.
void appendJsonString(Text& out, std::string_view utf8);

// Makes the bytes of out from `from` on, a string's UTF-8 characters appended after its opening
// quote, into the rest of a JSON string as appendJsonString writes it: escaped where they need
// it, the closing quote after them. A writer converts its values straight into its output so.
void finishJsonString(Text& out, std::size_t from);

// Appends {"name":"value",...}, each name with the value at its place; names and values are
// as many.
void appendJsonObject(Text& out, std::span<const Text> names, std::span<const Text> values);

}  // namespace tablorix
