#include "rows/input_text.h"

#include <gtest/gtest.h>

namespace tablorix::testing {
namespace {

std::string utf16le(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}
std::string utf16be(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// What a file is read as: UTF-16 by its byte-order mark, the encoding named, else UTF-8 as it
// stands.
TEST(InputText, ReadsUtf16ByItsMarkAndAnyEncodingNamed) {
  const struct {
    std::string bytes, encoding, text, read;
  } cases[] = {
      {"CITY\r\nK\xC3\xB6ln\r\n", "", "CITY\r\nK\xC3\xB6ln\r\n", ""},
      {"\xFF\xFE" + utf16le(u"CITY\nK\u00F6ln \u20AC\n"), "", "CITY\nK\xC3\xB6ln \xE2\x82\xAC\n", "UTF-16LE"},
      {"\xFE\xFF" + utf16be(u"CITY\n\U0001F600\n"), "", "CITY\n\xF0\x9F\x98\x80\n", "UTF-16BE"},
      {"\xFF\xFE", "", "", "UTF-16LE"},
      {"K\xF6ln \x80", "cp1252", "K\xC3\xB6ln \xE2\x82\xAC", "cp1252"},
      {"K\xF6ln \x80", "latin1", "K\xC3\xB6ln \xC2\x80", "latin1"},
      {"\xFF\xFE" + utf16le(u"A"), "UTF-16", "A", "UTF-16"},  // iconv's UTF-16 reads the mark itself
      {"K\x94ln", "CP437", "K\xC3\xB6ln", "CP437"},
  };
  for (const auto& c : cases) {
    const InputText t(c.bytes, c.encoding);
    EXPECT_FALSE(t.fault()) << c.text << ": " << t.fault()->text;
    EXPECT_EQ(t.text(), c.text);
    EXPECT_EQ(t.encoding(), c.read) << c.text;
  }
}

// Bytes that are no text of their encoding: the first of them, its byte of the file and the
// line it stands on.
TEST(InputText, PlacesTheFirstByteThatIsNoCharacter) {
  const struct {
    std::string bytes, encoding;
    int line;
    long byte;
    std::string text;
  } cases[] = {
      {"A\nB\n\x81x", "cp1252", 3, 5, "byte 5 (0x81) is no character of cp1252"},
      {"\xFF\xFE" + utf16le(u"A\nB") + std::string("\x00\xDC", 2), "", 2, 9,
       "byte 9 (0x00) is no character of UTF-16LE"},  // a lone surrogate
      {"\xFF\xFE" + utf16le(u"AB") + "C", "", 1, 7, "the file ends inside a character of UTF-16LE"},
  };
  for (const auto& c : cases) {
    const InputText t(c.bytes, c.encoding);
    ASSERT_TRUE(t.fault()) << c.text;
    EXPECT_EQ(t.fault()->line, c.line) << c.text;
    EXPECT_EQ(t.fault()->byte, c.byte) << c.text;
    EXPECT_EQ(t.fault()->text, c.text);
  }
}

TEST(InputText, KnowsTheEncodingsIconvKnows) {
  for (const char* known : {"cp1252", "CP1252", "latin1", "ISO-8859-15", "UTF-16", "utf-8"})
    EXPECT_TRUE(encodingKnown(known)) << known;
  for (const char* unknown : {"", "cp99999", "no such"}) EXPECT_FALSE(encodingKnown(unknown)) << unknown;
}

}  // namespace
}  // namespace tablorix::testing
