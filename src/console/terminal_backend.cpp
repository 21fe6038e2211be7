#include "console/terminal_backend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_colours.h"
#include "console/terminal_signals.h"

namespace tablorix {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Cursor shapes of the Ss capability (DECSCUSR): the terminal's own, steady block, steady underline.
constexpr int kShapeDefault = 0, kShapeBlock = 2, kShapeUnderline = 4;

// The Linux console's bell pitch and length for the short tone, and its defaults back after it.
constexpr const char* kLinuxToneSet = "\033[10;420]\033[11;23]";
constexpr const char* kLinuxToneReset = "\033[10]\033[11]";

// The handler that was in place before the program's: it still reports the exception.
std::terminate_handler gEarlierTerminate = nullptr;
bool gTerminateHooked = false;

// An uncaught exception gives the terminal back before the process ends.
[[noreturn]] void restoreTerminalAndTerminate() {
  if (!isendwin()) endwin();
  if (gEarlierTerminate != nullptr) gEarlierTerminate();
  std::abort();
}

// ncursesw shows no glyph outside ASCII unless the character type is UTF-8; under C or POSIX
// the program takes a UTF-8 one for itself. Only LC_CTYPE changes, so numbers keep their form.
void takeUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
}

// ncurses puts handlers of its own on SIGINT and SIGTSTP where they have the default action.
// The program leaves every signal but its own three as it found them, so these two are ignored
// while the terminal is set up, and put back afterwards.
SCREEN* openTerminal() {
  struct sigaction ignore {}, earlierInt {}, earlierTstp {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &earlierInt);
  sigaction(SIGTSTP, &ignore, &earlierTstp);
  use_tioctl(TRUE);  // the window's size, not stale LINES and COLUMNS from the environment
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  sigaction(SIGINT, &earlierInt, nullptr);
  sigaction(SIGTSTP, &earlierTstp, nullptr);
  return screen;
}

// The notice shown instead of the screen while the window is too small, broken into lines
// at blanks to fit the window's width.
std::string sizeNotice(int columns, int rows) {
  const std::string text = "TABLORIX needs a window of at least 80 x 25; this one is " + std::to_string(columns) +
                           " x " + std::to_string(rows) + ".";
  std::string out, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  return out + line;
}

// The insert shape starts in the upper half of the character cell; the normal shape lies low.
bool blockShape(const CursorState& c) { return c.startLine * 2 <= c.stopLine; }

struct TerminalBackend final : ConsoleBackend, ByteSource {
  SCREEN* terminal = nullptr;  // made at the first start and kept for the whole run
  bool active = false;         // between start and finish
  ColourDepth depth = ColourDepth::None;
  const char* cursorShapeCap = nullptr;  // Ss, where the terminal can set the cursor's shape
  bool linuxConsole = false;
  bool tooSmall = false;       // the window is smaller than the screen: the notice shows
  bool noticeShown = false;
  // What the terminal shows of the cells, so that only the cells that changed are touched.
  std::array<Cell, kScreenRows * kScreenColumns> shown{};
  bool shownValid = false;     // false after a clear, a resize or the notice
  int shownShape = -1;         // the Ss shape last sent, -1 for none
  int shownVisibility = -1;    // the curs_set value last given
  std::bitset<256> pairMade;   // the colour pairs given to ncurses so far
  KeyDecoder decoder{this, {}};
  std::array<std::uint8_t, 256> input{};  // bytes read from the terminal and not yet decoded
  std::size_t inputStart = 0, inputEnd = 0;
  const TextScreen* waitingScreen = nullptr;  // the screen redrawn after a resize while a key is awaited

  ~TerminalBackend() override {
    finish();
    if (terminal != nullptr) delscreen(terminal);
  }

  void start() override {
    if (active) return;  // a restart: the program clears its cells itself
    catchTerminalSignals();
    if (terminal == nullptr) {
      setUpTerminal();
    } else {
      reset_prog_mode();
      clearok(curscr, TRUE);
      refresh();
    }
    active = true;
    shownValid = false;
    noticeShown = false;
    shownShape = -1;
    shownVisibility = -1;
    readWindowSize();
  }

  void setUpTerminal() {
    takeUtf8CharacterType();
    terminal = openTerminal();
    if (terminal == nullptr) {
      const char* type = std::getenv("TERM");
      std::fprintf(stderr, "tablorix: cannot use the terminal type \"%s\" (TERM)\n", type ? type : "");
      releaseTerminalSignals();
      fail(ENOTTY, site::TerminalStart);
    }
    set_term(terminal);
    raw();     // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are characters
    noecho();
    nonl();    // Enter arrives as CR
    typeahead(-1);  // draw every change, even when keys are waiting
    // Pair 0 is the terminal's own colours, so that the return to it after each update is short.
    if (has_colors() && start_color() == OK) use_default_colors();
    depth = colourDepthFor(has_colors(), COLORS, COLOR_PAIRS);
    char* ss = tigetstr("Ss");
    cursorShapeCap = ss == reinterpret_cast<char*>(-1) ? nullptr : ss;
    linuxConsole = std::string_view(termname()).starts_with("linux");
    if (!gTerminateHooked) gEarlierTerminate = std::set_terminate(restoreTerminalAndTerminate);
    gTerminateHooked = true;
    // ncurses writes its output out at every cursor move until the screen has once been left
    // and taken back; doing that now, before anything is drawn, sends each update in one write.
    endwin();
    doupdate();
  }

  void finish() override {
    if (!active) return;
    active = false;
    if (shownShape >= 0) writeNow(tiparm(cursorShapeCap, kShapeDefault));
    endwin();  // normal mode, cursor visible and at the bottom
    releaseTerminalSignals();
  }

  void present(const TextScreen& screen) override { show(screen); }

  Key waitForKey(const TextScreen& screen) override {
    if (const int s = endSignal()) throw InputClosed{s};
    show(screen);
    waitingScreen = &screen;
    Key key;
    try {
      // A key typed while the notice shows was aimed at a screen the user could not see.
      do key = decodeKey(decoder);
      while (tooSmall);
    } catch (...) {
      waitingScreen = nullptr;
      throw;
    }
    waitingScreen = nullptr;
    return key;
  }

  void beep(const TextScreen& screen) override {
    show(screen);
    if (active) ::beep();
  }

  void shortTone(const TextScreen& screen) override {
    show(screen);
    if (!active) return;
    if (linuxConsole) writeNow(kLinuxToneSet);
    ::beep();
    if (linuxConsole) writeNow(kLinuxToneReset);
  }

  std::tm localTime() override {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
  }

  bool monochrome() override { return depth == ColourDepth::None; }

  // --- the key decoder's bytes

  std::uint8_t next() override {
    while (inputStart == inputEnd) waitForInput();
    return input[inputStart++];
  }

  std::optional<std::uint8_t> nextSoon() override {
    if (inputStart == inputEnd) waitBriefly();
    if (inputStart == inputEnd) return std::nullopt;
    return input[inputStart++];
  }

 private:
  // Waits for bytes from the terminal; a noted signal ends the wait: an end signal with
  // InputClosed, a resize by redrawing the screen in the new window.
  void waitForInput() {
    for (;;) {
      if (const int s = endSignal()) throw InputClosed{s};
      if (noticeResize() && waitingScreen != nullptr) show(*waitingScreen);
      std::array<pollfd, 2> fds = {{{kInput, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}}};
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        throw InputClosed{SIGHUP};
      }
      if (fds[1].revents != 0) drainSignalWake();
      if (fds[0].revents != 0 && readInput()) return;
    }
  }

  // Waits at most the sequence wait for more bytes.
  void waitBriefly() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSequenceWaitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left < 0) return;
      pollfd fd{kInput, POLLIN, 0};
      const int n = poll(&fd, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || readInput()) return;
    }
  }

  // Reads what the terminal has sent; false when nothing came after all. The end of input, or
  // EIO once the terminal has closed, is the terminal hanging up.
  bool readInput() {
    const ssize_t n = read(kInput, input.data(), input.size());
    if (n > 0) {
      inputStart = 0;
      inputEnd = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    throw InputClosed{endSignal() != 0 ? endSignal() : SIGHUP};
  }

  void readWindowSize() {
    winsize size{};
    if (ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
      resizeterm(size.ws_row, size.ws_col);
    tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
  }

  // After a change of the window's size the whole screen is drawn afresh.
  bool noticeResize() {
    if (!active || !takeResize()) return false;
    readWindowSize();
    clearok(curscr, TRUE);
    shownValid = false;
    noticeShown = false;
    return true;
  }

  // Shows the cells and the cursor at the top-left of the window, or the notice while the
  // window is too small.
  void show(const TextScreen& screen) {
    if (!active) return;
    noticeResize();
    if (tooSmall) {
      showNotice();
      return;
    }
    drawCells(screen);
    placeCursor(screen.cursor);
    wnoutrefresh(stdscr);
    doupdate();
    setCursorShape(screen.cursor);
  }

  void showNotice() {
    if (noticeShown) return;
    werase(stdscr);
    mvwaddstr(stdscr, 0, 0, sizeNotice(COLS, LINES).c_str());
    setVisibility(0);
    wnoutrefresh(stdscr);
    doupdate();
    noticeShown = true;
    shownValid = false;
  }

  void drawCells(const TextScreen& screen) {
    if (!shownValid) werase(stdscr);  // and blank what lies outside the screen
    for (std::size_t i = 0; i < screen.cells.size(); ++i) {
      const Cell& cell = screen.cells[i];
      if (shownValid && shown[i] == cell) continue;
      putCell(static_cast<int>(i) / kScreenColumns, static_cast<int>(i) % kScreenColumns, cell);
      shown[i] = cell;
    }
    shownValid = true;
  }

  void putCell(int row, int column, const Cell& cell) {
    const CellLook look = cellLook(cell.attribute, depth);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.underline) attributes |= A_UNDERLINE;
    if (look.reverse) attributes |= A_REVERSE;
    if (look.pair > 0 && !pairMade.test(static_cast<std::size_t>(look.pair))) makePair(look.pair);
    const wchar_t glyph[2] = {static_cast<wchar_t>(cp437Glyph(cell.character)), L'\0'};
    cchar_t c{};
    setcchar(&c, glyph, attributes, look.pair, nullptr);
    // At the last cell of the window the cursor cannot move on; the cell is written all the same.
    mvwadd_wch(stdscr, row, column, &c);
  }

  // Pairs are made as the cells first need them: a screen uses a few, and setting up all of
  // them at start-up cost more than the rest of the colour set-up.
  void makePair(int pair) {
    const PairColours c = pairColours(pair, depth);
    init_pair(static_cast<short>(pair), cursesColour(c.foreground), cursesColour(c.background));
    pairMade.set(static_cast<std::size_t>(pair));
  }

  static bool cursorShows(const CursorState& c) {
    return c.visible && c.row >= 1 && c.row <= kScreenRows && c.column >= 1 && c.column <= kScreenColumns;
  }

  // The cursor's position and visibility. Without Ss the insert shape is the terminal's "very
  // visible" cursor, which is a block on the Linux console.
  void placeCursor(const CursorState& c) {
    const bool visible = cursorShows(c);
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (!visible) {
      setVisibility(0);
      return;
    }
    wmove(stdscr, c.row - 1, c.column - 1);
    setVisibility(cursorShapeCap == nullptr && blockShape(c) ? 2 : 1);
  }

  // The shape through Ss, where the terminal has it: a block for insert, an underline otherwise.
  void setCursorShape(const CursorState& c) {
    if (cursorShapeCap == nullptr || !cursorShows(c)) return;
    const int shape = blockShape(c) ? kShapeBlock : kShapeUnderline;
    if (shape != shownShape) writeNow(tiparm(cursorShapeCap, shape));
    shownShape = shape;
  }

  void setVisibility(int visibility) {
    if (visibility == shownVisibility) return;
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    shownVisibility = visibility;
  }

  // Sequences ncurses has no call for. They go straight to the terminal, at moments when
  // ncurses has flushed its own output (doupdate and beep do), so that the order holds.
  static void writeNow(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(kOutput, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

}  // namespace

std::unique_ptr<ConsoleBackend> makeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace tablorix
