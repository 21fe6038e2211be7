#pragma once
// What a terminal can do, read once from its terminfo entry: the strings the output is made of,
// padding taken out (no terminal this program meets needs delays), and the flags that decide
// how the screen may be drawn.
#include <optional>
#include <string>

namespace tablorix {

struct TerminalCapabilities {
  std::string name;  // the terminal type it was read for
  // Empty where the terminal lacks the capability; cursorAddress never is.
  std::string enterScreen, leaveScreen;         // smcup, rmcup: the alternate screen
  std::string clearScreen;                      // clear: the whole window, cursor home
  std::string cursorAddress;                    // cup (row, column from 0)
  std::string cursorForward, cursorRight;       // cuf (count), cuf1
  std::string cursorBack, cursorLeft;           // cub (count), cub1
  std::string columnAddress;                    // hpa (column from 0)
  std::string carriageReturn, cursorDown;       // cr, cud1
  std::string eraseCharacters;                  // ech (count): blanks, the cursor stays
  std::string clearToEnd;                       // el: the rest of the row
  std::string insertCharacter;                  // ich1, or ich (count) given 1
  std::string autoMarginsOff, autoMarginsOn;    // rmam, smam
  std::string resetAttributes;                  // sgr0: attributes and colours off
  std::string bold, underline, reverse;         // bold, smul, rev
  std::string foreground, background;           // setaf, setab (ANSI colour number)
  std::string originalColours;                  // op: the terminal's own colours
  std::string hideCursor, normalCursor, veryVisibleCursor;  // civis, cnorm, cvvis
  std::string cursorShape;                      // Ss (DECSCUSR shape number)
  std::string audibleBell;                             // bel
  std::string pasteOn, pasteOff;                // BE, BD, or xterm's mode 2004: bracketed paste
  // xterm's metaSendsEscape (mode 1036), so that Alt with a key sends Esc before it rather than
  // the key's character with its eighth bit set: its setting saved, set, and the saved one back.
  std::string metaEscapeSave, metaEscapeOn, metaEscapeRestore;
  bool autoMargins = false;                     // am: writing the last column wraps
  bool eatsNewline = false;                     // xenl: ... only with the next character
  bool erasesWithBackground = false;            // bce: erasing takes the current background
  int colours = 0, colourPairs = 0;
  int entryRows = 0, entryColumns = 0;                  // the entry's own size, where the window tells none
};

// xterm, or a terminal that takes its name (VTE's, among others), and so knows xterm's own
// requests.
bool takesXtermsName(const std::string& term);

// The entry for a terminal type; nothing when terminfo has none, or when the terminal cannot
// address the cursor (a full-screen program cannot work there).
std::optional<TerminalCapabilities> readCapabilities(const std::string& term);

// A capability string with its parameters filled in.
std::string withParameters(const std::string& capability, int first, int second = 0);

}  // namespace tablorix
