#include "common/transliteration.h"

#include <gtest/gtest.h>

#include <clocale>

#include "common/utf8.h"

namespace tablorix {
namespace {

// What glibc's iconv gives with //TRANSLIT in C.UTF-8, as the code page's bytes; nothing for a
// character without an equivalent.
TEST(Transliteration, GivesTheNearestEquivalentsTheCLibraryKnows) {
  const struct {
    int codePage;
    char32_t character;
    std::optional<std::string> bytes;
  } cases[] = {
      {437, U'Ł', "L"},      {437, U'“', "\""},   {437, U'”', "\""},    {437, U'€', "EUR"},  {437, U'ő', "o"},
      {850, U'Ł', "L"},      {850, U'€', "EUR"},  {1252, U'Ł', "L"},    {437, U'™', "(TM)"}, {437, U'…', "..."},
      {437, U'\u0301', ""},  // a combining accent: dropped
      {437, U'☃', std::nullopt},
      {437, U'漢', std::nullopt},
      {437, U'\u2028', std::nullopt},
  };
  for (const auto& c : cases) {
    Transliteration t(*findCodePage(c.codePage));
    if (!t.available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale or no iconv for " << c.codePage;
    EXPECT_EQ(t.bytesFor(c.character), c.bytes) << c.codePage << " U+" << std::hex << static_cast<unsigned>(c.character);
    EXPECT_EQ(&t.bytesFor(c.character), &t.bytesFor(c.character)) << "asked of iconv once";
  }
}

// The locale is the conversion's only: the program's own, and this thread's, stay as they were.
TEST(Transliteration, LeavesTheProgramsLocaleAsItWas) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const locale_t threadBefore = uselocale(nullptr);
  Transliteration t(defaultCodePage());
  if (!t.available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale";
  EXPECT_EQ(t.bytesFor(U'Ł'), "L");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  EXPECT_EQ(uselocale(nullptr), threadBefore);
}

// The conversion into the code page goes through its own table: the bytes iconv gives for
// what it transliterates are stored only as the characters the program reads them as.
TEST(Transliteration, StoresOnlyWhatTheCodePageReadsBackAsTheEquivalent) {
  Transliteration t(*findCodePage(852));
  if (!t.available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale";
  std::string place(8, ' ');
  const Utf8Conversion c = convertFromUtf8(*findCodePage(852), "\xE2\x80\x9E" "a\xC3\xA6", place, &t);  // „aæ
  ASSERT_EQ(c.outcome, FromUtf8Outcome::kConverted);
  EXPECT_EQ(place.substr(0, c.length), ",,aae");
  EXPECT_EQ(c.transliterated, 2);
  EXPECT_EQ(c.firstTransliterated, 1);
}

}  // namespace
}  // namespace tablorix
