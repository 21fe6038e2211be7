#pragma once
// What the terminal shows, and the bytes that bring it up to the cells: only the cells that
// changed since the last update, with the cheapest cursor moves, colours only where they change
// and runs of blanks erased, all gathered for one write.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/code_page.h"
#include "console/backend.h"
#include "console/terminal_capabilities.h"
#include "console/terminal_colours.h"
#include "console/text_screen.h"

namespace tablorix {

// Cursor shapes of the Ss capability (DECSCUSR): the terminal's own, steady block, steady underline.
inline constexpr int kShapeDefault = 0, kShapeBlock = 2, kShapeUnderline = 4;

struct TerminalOutput {
  // Cells show as the glyphs of their bytes in the code page.
  TerminalOutput(TerminalCapabilities capabilities, ColourDepth depth, const CodePage& codePage = defaultCodePage());

  // The window's size; the screen stands in its top-left corner. The next update draws it all.
  void setWindow(int rows, int columns);
  // Nothing of what the terminal shows is known any more (it was the shell's for a while).
  void forget();

  // The alternate screen, bracketed paste and Esc before Alt keys; the cursor hidden. Taken
  // again without having been given back (after a stop the program could not see coming), the
  // terminal keeps the settings saved first.
  void enter();
  // The terminal's own colours, cursor shape, modes and screen back, the cursor shown on the
  // bottom row: the screen cleared, or left as it stands with the bottom row erased, in the
  // terminal's own colours, since a terminal may show no alternate screen although its entry
  // tells of one (GNU screen with altscreen off).
  void leave(ScreenLeft screen);
  // The bytes leave sends, with nothing changed: what a fault gives the terminal back with.
  std::string leaving(ScreenLeft screen) const;
  // The cells and the cursor; the window holds at least the screen.
  void update(const TextScreen& screen);
  // Lines of plain ASCII text, separated by '\n', at the top-left of a cleared window.
  void showNotice(std::string_view text);
  void ringBell();
  void append(std::string_view bytes);  // a sequence the terminal has no capability for

  // The bytes gathered since the last sent().
  const std::string& pending() const { return out; }
  void sent() { out.clear(); }

 private:
  // A cell as the terminal shows it. A blank shows no foreground, so the foreground of a plain
  // blank is any; character 0 (which no wanted cell has) marks a cell whose look is unknown.
  struct TerminalCell {
    std::uint8_t character = 0;
    CellLook look;
    bool operator==(const TerminalCell&) const = default;
  };
  enum class Visibility { Unknown, Hidden, Normal, VeryVisible };
  // A capability with one number, each filling made once: the moves along a row, the erases
  // and the colours take numbers up to the screen's width.
  struct NumberedCapability {
    std::string capability;
    mutable std::array<std::string, kScreenColumns + 2> made{};
    std::string operator()(int n) const;
    bool empty() const { return capability.empty(); }
  };

  TerminalCell wanted(const Cell& cell) const;
  bool erasable(const TerminalCell& cell) const;
  void clearWindow(const CellLook& look);
  void updateRow(const TextScreen& screen, int row);
  void put(int row, int column, const TerminalCell& cell);
  void putLastCell(int row, int column, const TerminalCell& cell);
  void moveTo(int row, int column);
  bool horizontal(std::string& move, int row, int from, int to) const;
  bool rewritable(const TerminalCell& cell) const;
  void setPen(CellLook look);
  void setVisibility(Visibility v);
  void advance();
  void forgetScreen();
  void forgetCursor();

  TerminalCapabilities caps;
  NumberedCapability forwardBy, backBy, toColumn, eraseBy, foreground, background;  // cuf, cub, hpa, ech, setaf, setab
  std::size_t shortestAddress = 0;  // the length of cup's shortest filling
  // The cells as the last update had them; while cellsKnown, a cell equal to its entry shows
  // already, and only the others are looked at.
  std::array<Cell, kScreenRows * kScreenColumns> lastCells{};
  bool cellsKnown = false;
  std::array<CellLook, 256> looks{};       // by attribute, for the terminal's colour depth
  std::array<CellLook, 256> blankLooks{};  // the same for a blank
  std::array<std::string, 256> glyphs;     // by character: its code page 437 glyph in UTF-8
  std::array<bool, 256> blank{};           // by character: the glyph is a blank
  int windowRows = kScreenRows, windowColumns = kScreenColumns;
  std::array<TerminalCell, kScreenRows * kScreenColumns> shown{};
  bool screenKnown = false;  // shown holds what the terminal shows
  int cursorRow = 0, cursorColumn = 0;  // where the cursor is, 1-based; 0 when not known
  bool wrapPending = false;  // at the last column written, where a character would wrap first
  CellLook pen;              // the colours and attributes set last
  bool penKnown = false;
  Visibility visibility = Visibility::Unknown;
  int shape = -1;            // the Ss shape sent last, -1 for none
  bool held = false;         // between enter and leave
  std::string out;
};

}  // namespace tablorix
