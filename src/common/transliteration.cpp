#include "common/transliteration.h"

#include <string>

#include "common/utf8.h"

namespace tablorix {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// The whole of `in` converted by cd; nothing when iconv refuses a byte of it.
std::optional<std::string> converted(iconv_t cd, std::string_view in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the state of an earlier conversion gone
  std::string out(4 * in.size() + 16, '\0');
  char* from = const_cast<char*>(in.data());
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - toLeft);
  return out;
}

// glibc's names of the code pages: CP437, CP850, ..., CP1252.
std::string iconvName(const CodePage& cp) { return "CP" + std::to_string(cp.number); }

}  // namespace

Transliteration::Transliteration(const CodePage& cp)
    : cp_(cp),
      utf8Locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)),
      toCodePage_(iconv_open((iconvName(cp) + "//TRANSLIT").c_str(), "UTF-8")),
      fromCodePage_(iconv_open("UTF-8", iconvName(cp).c_str())) {}

Transliteration::~Transliteration() {
  if (toCodePage_ != kNoConversion) iconv_close(toCodePage_);
  if (fromCodePage_ != kNoConversion) iconv_close(fromCodePage_);
  if (utf8Locale_ != nullptr) freelocale(utf8Locale_);
}

bool Transliteration::available() const {
  return utf8Locale_ != nullptr && toCodePage_ != kNoConversion && fromCodePage_ != kNoConversion;
}

const std::optional<Text>& Transliteration::bytesFor(char32_t u) {
  const auto found = known_.find(u);
  if (found != known_.end()) return found->second;
  return known_.emplace(u, transliterated(u)).first->second;
}

std::optional<Text> Transliteration::transliterated(char32_t u) {
  if (!available()) return std::nullopt;
  std::string character;
  appendUtf8(character, u);
  // The locale of this thread only, and only while iconv looks up its transliterations.
  const locale_t before = uselocale(utf8Locale_);
  const std::optional<std::string> bytes = converted(toCodePage_, character);
  uselocale(before);
  if (!bytes || *bytes == "?") return std::nullopt;
  const std::optional<std::string> meant = converted(fromCodePage_, *bytes);
  if (!meant) return std::nullopt;
  FromUtf8Result ours = fromUtf8(cp_, *meant);
  if (ours.outcome != FromUtf8Outcome::kConverted) return std::nullopt;
  return std::move(ours.bytes);
}

}  // namespace tablorix
