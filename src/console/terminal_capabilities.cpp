#include "console/terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

namespace tablorix {

namespace {

// Padding is written $<5> or $<2/*>: a delay old terminals needed after a capability.
std::string withoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      // Only a closed mark is dropped: "ab$<5>c" becomes "abc", while a "$<" with no ">" after it
      // is kept as ordinary text.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// tigetstr answers nullptr for an absent capability and (char*)-1 for a name it does not know.
std::string stringCapability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(s);
}

// tigetnum reports an absent or unknown number as a negative value, which becomes 0 here.
int numberCapability(const char* name) { return std::max(tigetnum(name), 0); }

// A terminal that addresses the cursor with ESC [ follows ECMA-48, and such a terminal ignores
// a private mode it does not know.
bool speaksCsi(const std::string& cursorAddress) { return cursorAddress.starts_with("\033["); }

bool flagCapability(const char* name) { return tigetflag(name) > 0; }

}  // namespace

bool takesXtermsName(const std::string& term) { return term.starts_with("xterm"); }

std::optional<TerminalCapabilities> readCapabilities(const std::string& term) {
  // The entry is read into a terminal of its own and dropped once its strings are copied; the
  // window's size is asked for elsewhere, so no descriptor is given.
  TERMINAL* const earlier = cur_term;
  int status = 0;
  if (setupterm(term.c_str(), -1, &status) != OK) {
    set_curterm(earlier);
    return std::nullopt;
  }
  TerminalCapabilities c;
  c.name = term;
  c.enterScreen = stringCapability("smcup");
  c.leaveScreen = stringCapability("rmcup");
  c.clearScreen = stringCapability("clear");
  c.cursorAddress = stringCapability("cup");
  c.cursorForward = stringCapability("cuf");
  c.cursorRight = stringCapability("cuf1");
  c.cursorBack = stringCapability("cub");
  c.cursorLeft = stringCapability("cub1");
  c.columnAddress = stringCapability("hpa");
  c.carriageReturn = stringCapability("cr");
  c.cursorDown = stringCapability("cud1");
  c.eraseCharacters = stringCapability("ech");
  c.clearToEnd = stringCapability("el");
  c.insertCharacter = stringCapability("ich1");
  if (c.insertCharacter.empty()) {
    const std::string ich = stringCapability("ich");
    if (!ich.empty()) c.insertCharacter = withParameters(ich, 1);
  }
  c.autoMarginsOff = stringCapability("rmam");
  c.autoMarginsOn = stringCapability("smam");
  c.resetAttributes = stringCapability("sgr0");
  c.bold = stringCapability("bold");
  c.underline = stringCapability("smul");
  c.reverse = stringCapability("rev");
  c.foreground = stringCapability("setaf");
  c.background = stringCapability("setab");
  c.originalColours = stringCapability("op");
  c.hideCursor = stringCapability("civis");
  c.normalCursor = stringCapability("cnorm");
  c.veryVisibleCursor = stringCapability("cvvis");
  c.cursorShape = stringCapability("Ss");
  c.audibleBell = stringCapability("bel");
  c.pasteOn = stringCapability("BE");
  c.pasteOff = stringCapability("BD");
  c.autoMargins = flagCapability("am");
  c.eatsNewline = flagCapability("xenl");
  c.erasesWithBackground = flagCapability("bce");
  c.colours = numberCapability("colors");
  c.colourPairs = numberCapability("pairs");
  c.entryRows = numberCapability("lines");
  c.entryColumns = numberCapability("cols");
  TERMINAL* const read = cur_term;
  set_curterm(earlier);
  del_curterm(read);
  if (c.cursorAddress.empty()) return std::nullopt;
  // Many entries leave bracketed paste out although their terminals take it (urxvt, screen):
  // it is asked for wherever it can do no harm.
  if (c.pasteOn.empty() && speaksCsi(c.cursorAddress)) {
    c.pasteOn = "\033[?2004h";
    c.pasteOff = "\033[?2004l";
  }
  if (takesXtermsName(term)) {
    c.metaEscapeSave = "\033[?1036s";
    c.metaEscapeOn = "\033[?1036h";
    c.metaEscapeRestore = "\033[?1036r";
  }
  if (c.carriageReturn.empty()) c.carriageReturn.push_back('\r');
  return c;
}

std::string withParameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  // tiparm returns a buffer the library reuses at the next call, hence the copy into a string.
  const char* s = tiparm(capability.c_str(), first, second);
  return s != nullptr ? s : std::string{};
}

}  // namespace tablorix
