#pragma once
// Characters a code page lacks, stored as their nearest equivalents ("Ł" as "L", "“" as "\"",
// "€" as "EUR"), as the C library's iconv gives them with //TRANSLIT. glibc transliterates
// only in a UTF-8 locale, so C.UTF-8 is taken for each conversion and given back after it: the
// program itself keeps to no locale.
#include <iconv.h>
#include <locale.h>

#include <optional>
#include <unordered_map>

#include "common/code_page.h"
#include "common/text.h"

namespace tablorix {

class Transliteration {
 public:
  explicit Transliteration(const CodePage& cp);
  ~Transliteration();
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;

  // Whether the C library has the UTF-8 locale and the conversions to and from the code page.
  bool available() const;

  // The bytes of the code page that stand for u, a character it has no byte for: what iconv
  // transliterates it into, read back through the code page's own table (so that a byte iconv
  // means as another character is never stored). Empty where iconv drops the character (a
  // combining accent); nothing where it has no equivalent (iconv's "?") or what it gives is not
  // in the code page.
  const std::optional<Text>& bytesFor(char32_t u);

 private:
  std::optional<Text> transliterated(char32_t u);

  const CodePage& cp_;
  locale_t utf8Locale_ = nullptr;
  iconv_t toCodePage_;    // UTF-8 to the code page, //TRANSLIT
  iconv_t fromCodePage_;  // and back to UTF-8
  std::unordered_map<char32_t, std::optional<Text>> known_;  // each character asked for once
};

}  // namespace tablorix
