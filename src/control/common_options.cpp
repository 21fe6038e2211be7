/*
 * Defines the options that several commands share, with the checks of their values and the
 * functions that read them from a command line. Most checks lean on a parser that gives nothing
 * for a bad value, and answer with an empty text when the value is good. The readers run the same
 * parsers again to get the value itself. backupControlOf also looks to the environment when the
 * line gives no backup control.
 */
#include "control/common_options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "common/code_page.h"
#include "rows/input_text.h"

namespace tablorix {

namespace {

std::optional<int> codePageNamed(const std::string& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The whole text must be the number: "850x" stops at the x and is refused, as is a number too
  // large for an int.
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return number;
}

std::string codePageFault(const std::string& value) {
  const std::optional<int> number = codePageNamed(value);
  // Being a number is not enough; the page must also be one that findCodePage has.
  if (number && findCodePage(*number) != nullptr) return "";
  std::string known;
  for (const int n : supportedCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(n);
  return "not a code page the program knows (" + known + ")";
}

// One character, "\t" for a tab; not one that ends or quotes a value.
std::optional<char> delimiterNamed(const std::string& value) {
  // The two characters backslash and t stand for a tab, which is hard to type in a shell.
  const std::string given = value == "\\t" ? "\t" : value;
  // Any other length, the empty text included, becomes 0, which the range test below refuses.
  const auto c = given.size() == 1 ? static_cast<unsigned char>(given[0]) : 0;
  // Takes a tab and the printable ASCII characters from the space to '~', less the double quote.
  if (!(c == '\t' || (c >= 0x20 && c < 0x7F)) || c == '"') return std::nullopt;
  return static_cast<char>(c);
}

std::string delimiterFault(const std::string& value) {
  return delimiterNamed(value) ? "" : "one ASCII character other than the double quote ('\\t' for a tab) expected";
}

std::string encodingFault(const std::string& value) {
  return encodingKnown(value) ? "" : "not an encoding the C library's iconv knows (iconv -l lists them)";
}

// A whole number of seconds, 0 or more.
std::optional<long> secondsNamed(const std::string& value) {
  long seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // from_chars reads a minus sign, so "-5" parses and has to be refused by its sign; "1.5" fails
  // because the reading stops at the point.
  if (value.empty() || error != std::errc{} || end != value.data() + value.size() || seconds < 0) return std::nullopt;
  return seconds;
}

std::string waitFault(const std::string& value) {
  return secondsNamed(value) ? "" : "a whole number of seconds, 0 or more, expected";
}

std::string backupFault(const std::string& value) {
  return backupModeNamed(value) ? "" : "not a backup control (" + backupModeWords() + ")";
}

// The endings of the names the program gives files of its own beside a database's: a simple
// backup named so would be taken for one of them, or replace it.
constexpr std::string_view kOwnEndings[] = {".hdr", ".inx", ".dta", ".new", ".packed", ".journal", ".room",
                                            ".saved", ".intent", ".~"};

// A suffix that keeps the backup beside the file, under a name of its own.
std::string suffixFault(const std::string& value) {
  // The suffix is put after the file's name, so an empty one would leave the backup no name of its
  // own.
  if (value.empty()) return "an empty suffix would name the file itself";
  if (value.find('/') != std::string::npos) return "a suffix has no '/'";
  std::string lower = value;
  // ASCII letters alone are lowered, 'A' (65) to 'a' (97), whatever the locale.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // Compared by beginning: ".NEW2" becomes ".new2" and is refused for ".new", ".~7~" for ".~",
  // while ".bak" passes.
  for (const std::string_view own : kOwnEndings)
    if (lower.starts_with(own)) return "names like the program's own files (" + std::string(own) + "...)";
  return "";
}

std::string outputFault(const std::string& value) { return value.empty() ? "a file name expected" : ""; }

}  // namespace

// Each option gives its long name, whether it takes a value, its one-letter form (0 for none) and
// the check of its value; what is left out keeps its default.
const CommandOption kCodePageOption{"codepage", OptionValue::Needed, 0, codePageFault};
const CommandOption kVerboseOption{"verbose", OptionValue::None, 'v'};
const CommandOption kReadOnlyOption{"read-only", OptionValue::None, 'R'};
const CommandOption kDelimiterOption{"delimiter", OptionValue::Needed, 0, delimiterFault};
const CommandOption kTruncateOption{"truncate"};
const CommandOption kTranslitOption{"translit"};
// Has no check here, since an expression can be judged only against the fields of a loaded
// database; selectionOf does that.
const CommandOption kWhereOption{"where", OptionValue::Needed};
const CommandOption kNoHeaderOption{"no-header"};
const CommandOption kEncodingOption{"encoding", OptionValue::Needed, 0, encodingFault};
const CommandOption kDecimalCommaOption{"decimal-comma"};
const CommandOption kOutputOption{"output", OptionValue::Needed, 'o', outputFault};
const CommandOption kWaitOption{"wait", OptionValue::Optional, 0, waitFault};
const CommandOption kBackupOption{"backup", OptionValue::Optional, 0, backupFault};
const CommandOption kSuffixOption{"suffix", OptionValue::Needed, 0, suffixFault};

int codePageOf(const CommandLine& line) {
  const std::optional<std::string> value = line.value(kCodePageOption);
  // The default stands for an option not given; 0 would come of a value that codePageFault
  // refuses.
  return value ? codePageNamed(*value).value_or(0) : kDefaultCodePage;
}

char delimiterOf(const CommandLine& line) {
  const std::optional<std::string> value = line.value(kDelimiterOption);
  // 0 tells the caller that no delimiter was given; it cannot be mistaken for one, as
  // delimiterNamed refuses that code.
  return value ? delimiterNamed(*value).value_or(0) : 0;
}

std::string encodingOf(const CommandLine& line) { return line.value(kEncodingOption).value_or(""); }

// Tells three cases apart: no --wait gives the default WaitGiven, a bare --wait gives true with no
// seconds, and --wait=5 gives true with 5.
WaitGiven waitOf(const CommandLine& line) {
  if (!line.has(kWaitOption)) return {};
  const std::optional<std::string> value = line.value(kWaitOption);
  return {true, value ? secondsNamed(*value) : std::nullopt};
}

BackupControl backupControlOf(const CommandLine& line) {
  BackupControl control;
  if (const std::optional<std::string> given = line.value(kBackupOption)) {
    // Taken without a test, so the value must have passed backupFault before this is called.
    control.mode = *backupModeNamed(*given);
  } else if (const char* variable = std::getenv("VERSION_CONTROL"); variable != nullptr && *variable != '\0') {
    // Reached when --backup is absent or has no value. No option check covers the environment, so
    // a bad word is refused here; an unset or empty variable leaves the default mode.
    const std::optional<BackupMode> mode = backupModeNamed(variable);
    if (!mode)
      throw UsageError{"invalid value '" + std::string(variable) + "' of VERSION_CONTROL: not a backup control (" +
                       backupModeWords() + ")"};
    control.mode = *mode;
  }
  // Apart from the mode: a suffix given alone still replaces the default one.
  if (const std::optional<std::string> suffix = line.value(kSuffixOption)) control.suffix = *suffix;
  return control;
}

}  // namespace tablorix
