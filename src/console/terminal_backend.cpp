#include "console/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_decoder.h"
#include "console/terminal_capabilities.h"
#include "console/terminal_colours.h"
#include "console/terminal_modes.h"
#include "console/terminal_output.h"
#include "console/terminal_rescue.h"
#include "console/terminal_signals.h"

namespace tablorix {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// The Linux console's bell pitch and length for the short tone, and its defaults back after it.
constexpr std::string_view kLinuxToneSet = "\033[10;420]\033[11;23]";
constexpr std::string_view kLinuxToneReset = "\033[10]\033[11]";

// The keys that leave the program at the notice, as Esc then E would from the screen.
bool leavesAtNotice(const Key& k) {
  return k == charKey(ascii::Escape) || k == charKey(ascii::CtrlQ) || k == extendedKey(scan::F10) || k == extendedKey(scan::AltQ);
}

// The notice shown instead of the screen while the window is too small, broken into lines at
// blanks to fit the window's width.
std::string sizeNotice(int columns, int rows) {
  const std::string text = "TABLORIX needs a window of at least 80 x 25; this one is " + std::to_string(columns) +
                           " x " + std::to_string(rows) + ". Esc, F10, Alt-Q or Ctrl-Q leaves TABLORIX.";
  std::string out, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    if (!line.empty() && static_cast<long>(line.size() + 1 + word.size()) > columns) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  return out + line;
}

// Writes everything, waiting where the terminal takes no more for a moment; a terminal that
// has gone takes nothing, and the key wait finds that out.
void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(kOutput, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{kOutput, POLLOUT, 0};
      poll(&fd, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

std::terminate_handler gEarlierTerminate = nullptr;

// An uncaught exception ends the program; its message then reaches a terminal given back.
[[noreturn]] void giveBackAndTerminate() {
  rescueTerminal();
  if (gEarlierTerminate != nullptr) gEarlierTerminate();
  std::abort();
}

ColourDepth depthOf(const TerminalCapabilities& caps) {
  return colourDepthFor(caps.colours > 0, caps.colours, caps.colourPairs);
}

// A sound asked for while keys of the same read wait: it goes out with the screen of the read.
enum class DueSound { None, Bell, Tone };

// Bytes come from the terminal as one read brings them, at most a buffer's worth.
constexpr std::size_t kInputBuffer = 4096;

struct TerminalBackend final : ConsoleBackend {
  std::string type;  // TERM
  TerminalOutput output;
  TerminalModes modes;
  bool active = false;  // between start and finish
  bool monochromeDisplay = true;
  bool linuxConsole = false;
  bool sizeAsked = false;  // the window-size request goes out once
  int windowRows = kScreenRows, windowColumns = kScreenColumns;
  bool tooSmall = false;  // the window is smaller than the screen: the notice shows
  bool noticeShown = false;
  DueSound dueSound = DueSound::None;
  KeyDecoder decoder;
  std::array<std::uint8_t, kInputBuffer> input{};  // bytes read from the terminal and not yet decoded
  std::size_t inputStart = 0, inputEnd = 0;

  // The decoder's bytes while one key is awaited. The screen is shown only when the program is
  // about to wait for the terminal: what one read brings is drawn once, after all of it.
  struct KeyWait final : ByteSource {
    TerminalBackend& terminal;
    const TextScreen& screen;
    KeyWait(TerminalBackend& t, const TextScreen& s) : terminal(t), screen(s) {}
    std::uint8_t next() override { return terminal.nextByte(screen); }
    std::optional<std::uint8_t> nextSoon() override { return terminal.nextByteSoon(); }
  };

  TerminalBackend(std::string term, TerminalCapabilities caps, const CodePage& codePage)
      : type(std::move(term)),
        output(caps, depthOf(caps), codePage),
        monochromeDisplay(depthOf(caps) == ColourDepth::None),
        linuxConsole(type.starts_with("linux")),
        decoder{{}, false, &codePage, {}, {}} {
    if (gEarlierTerminate == nullptr) gEarlierTerminate = std::set_terminate(giveBackAndTerminate);
  }
  ~TerminalBackend() override { finish(ScreenLeft::AsItStands); }

  void start() override {
    if (active) return;  // a restart: the program clears its cells itself
    catchTerminalSignals();
    active = true;
    takeTerminal();
    // Where the terminal can be asked to grow, it is asked once; if nothing changes the notice
    // stays. xterm and the terminals that take its name know the request.
    if (tooSmall && !sizeAsked && takesXtermsName(type))
      output.append("\033[8;" + std::to_string(std::max(windowRows, kScreenRows)) + ";" +
                    std::to_string(std::max(windowColumns, kScreenColumns)) + "t");
    sizeAsked = true;
  }

  void finish(ScreenLeft screen) override {
    if (!active) return;
    active = false;
    giveTerminal(screen);
    releaseTerminalSignals();
  }

  void present(const TextScreen& screen) override {
    draw(screen);
    ringDueSound();
    flush();
  }

  Key waitForKey(const TextScreen& screen) override {
    if (const int s = endSignal()) throw InputClosed{s};
    KeyWait wait(*this, screen);
    for (;;) {
      const Key key = decodeKey(decoder, wait);
      if (!tooSmall) return key;
      // A key typed while the notice shows was aimed at a screen the user could not see; only
      // the ways out count.
      if (leavesAtNotice(key)) throw LeaveRequested{};
    }
  }

  void beep(const TextScreen& screen) override { sound(DueSound::Bell, screen); }
  void shortTone(const TextScreen& screen) override { sound(DueSound::Tone, screen); }

  std::tm localTime() override {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
  }

  bool monochrome() override { return monochromeDisplay; }

 private:
  // With keys of the same read still to come, the sound waits for their screen, and the sounds
  // of one read are one.
  void sound(DueSound kind, const TextScreen& screen) {
    if (!active) return;
    if (dueSound == DueSound::None) dueSound = kind;
    if (inputStart == inputEnd) present(screen);
  }

  void ringDueSound() {
    if (dueSound == DueSound::Tone && linuxConsole) output.append(kLinuxToneSet);
    if (dueSound != DueSound::None) output.ringBell();
    if (dueSound == DueSound::Tone && linuxConsole) output.append(kLinuxToneReset);
    dueSound = DueSound::None;
  }

  // The sequences that take the terminal go out with the first screen, in its write.
  void takeTerminal() {
    if (modes.takeRaw(kInput)) holdForRescue(kInput, modes.found(), kOutput);
    output.enter();
    readWindowSize();
  }

  void giveTerminal(ScreenLeft screen) {
    ringDueSound();
    output.leave(screen);
    flush();
    modes.giveBack();
    releaseRescue();
  }

  void flush() {
    writeAll(output.pending());
    output.sent();
  }

  std::uint8_t nextByte(const TextScreen& screen) {
    while (inputStart == inputEnd) waitForInput(screen);
    return input[inputStart++];
  }

  std::optional<std::uint8_t> nextByteSoon() {
    if (inputStart == inputEnd) waitBriefly();
    if (inputStart == inputEnd) return std::nullopt;
    return input[inputStart++];
  }

  // Shows the screen and waits for bytes from the terminal; a noted signal ends the wait: an
  // end signal with InputClosed, a resize or a return from a stop by drawing the screen afresh.
  void waitForInput(const TextScreen& screen) {
    for (;;) {
      if (const int s = endSignal()) throw InputClosed{s};
      present(screen);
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

  // The window's size as the terminal tells it; where it tells none, as the environment gives
  // it, or else the screen's own. The bottom row moves with it, and what a fault leaves.
  void readWindowSize() {
    winsize size{};
    int rows = 0, columns = 0;
    if (ioctl(kOutput, TIOCGWINSZ, &size) == 0) rows = size.ws_row, columns = size.ws_col;
    if (rows <= 0 || columns <= 0) {
      const char* lines = std::getenv("LINES");
      const char* cols = std::getenv("COLUMNS");
      rows = lines != nullptr ? std::atoi(lines) : 0;
      columns = cols != nullptr ? std::atoi(cols) : 0;
    }
    if (rows <= 0 || columns <= 0) rows = kScreenRows, columns = kScreenColumns;
    windowRows = rows;
    windowColumns = columns;
    output.setWindow(rows, columns);
    setRescueBytes(output.leaving(ScreenLeft::AsItStands));
    tooSmall = rows < kScreenRows || columns < kScreenColumns;
    noticeShown = false;
  }

  // A stop asked for gives the terminal back first; after any stop the shell may have had the
  // terminal, so it is taken again and drawn afresh.
  void comeBackFromStops() {
    if (takeStop()) {
      giveTerminal(ScreenLeft::Cleared);
      stopAsAsked();
      takeContinue();
      takeTerminal();
    } else if (takeContinue()) {
      takeTerminal();
    }
  }

  // Brings the terminal up to the cells, or shows the notice while the window is too small.
  void draw(const TextScreen& screen) {
    if (!active) return;
    comeBackFromStops();
    if (takeResize()) readWindowSize();
    if (!tooSmall) {
      output.update(screen);
    } else if (!noticeShown) {
      output.showNotice(sizeNotice(windowColumns, windowRows));
      noticeShown = true;
    }
  }
};

}  // namespace

std::unique_ptr<ConsoleBackend> makeTerminalBackend(const CodePage& codePage) {
  const char* term = std::getenv("TERM");
  const std::string type = term != nullptr ? term : "";
  auto caps = readCapabilities(type);
  if (!caps) return nullptr;
  return std::make_unique<TerminalBackend>(type, std::move(*caps), codePage);
}

}  // namespace tablorix
