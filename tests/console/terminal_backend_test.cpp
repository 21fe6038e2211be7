// The terminal backend in a pseudo-terminal: a child process takes the slave side as its
// terminal and drives the backend; the test reads what it sends and types at it.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/terminal_emulator.h"
#include "console/terminal_output.h"

namespace tablorix {
namespace {

// The child's ends of the two pipes beside the terminal.
struct ChildPipes {
  int report = -1;  // lines to the test
  int go = -1;      // a byte from the test lets the child go on
};

// Sends one line over the pipe, which keeps working when the terminal itself is closed. The
// child's helpers leave with exit codes 3, 4 and 5 when their channel fails, so exitStatus() tells
// which one it was.
void report(const ChildPipes& p, const std::string& line) {
  const std::string text = line + "\n";
  if (write(p.report, text.data(), text.size()) < 0) _exit(3);
}

// Blocks until letGo() writes its byte. If the test has gone, the read sees the end of the pipe
// and the child leaves instead of waiting forever.
void waitForGo(const ChildPipes& p) {
  char c;
  if (read(p.go, &c, 1) != 1) _exit(4);
}

// Written to the terminal after a step, so that the test can tell what the step sent.
void mark(const std::string& name) {
  // The name travels inside a control string (ESC ] ... BEL) in the same stream as the backend's
  // output, so its place there shows what came before it. It is written straight to the
  // descriptor: output that the backend has not flushed by now would land behind the mark and
  // count for the next step.
  const std::string text = "\x1b]mark:" + name + "\x07";
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(5);
}

std::string keyText(const Key& k) {
  return k.extended() ? "x " + std::to_string(k.scanCode) : "c " + std::to_string(k.character);
}

// Runs body in a forked child whose terminal is a new pseudo-terminal, and holds the test's ends.
// The test types with type() and reads through pump(), which gathers terminal output and report
// lines into two buffers; untilMark() and nextReport() then take pieces off the front, so they
// must be called in the order in which the child sends. exitStatus() waits for the child's own
// end, and the destructor kills a child not yet waited for.
struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept by the test to see how much typed input waits unread
  int reportFd = -1;
  int goFd = -1;
  std::string output;   // everything the child sent to the terminal and no mark has claimed
  std::string reports;  // lines from the child not yet taken

  PtyChild(const char* term, int columns, int rows, const std::function<void(const ChildPipes&)>& body) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int reportPipe[2], goPipe[2];
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe(reportPipe) != 0 || pipe(goPipe) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(master);
      close(reportPipe[0]);
      close(goPipe[1]);
      // Only a session leader without a terminal can take one as its controlling terminal, so
      // setsid() has to come before TIOCSCTTY. Without a controlling terminal the child would get
      // no SIGHUP when the master closes and no SIGWINCH on a resize.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      close(slave);
      setenv("TERM", term, 1);
      setenv("LC_ALL", "C", 1);  // the backend takes a UTF-8 character type for itself
      // ncurses prefers these variables to the window's real size, so values inherited from the
      // shell running the tests would hide the size given to openpty().
      unsetenv("LINES");
      unsetenv("COLUMNS");
      const ChildPipes pipes{reportPipe[1], goPipe[0]};
      // The body must not return into the test runner: the child is a copy of the whole process
      // and would go on to run the remaining tests. _exit() also skips the exit handlers and the
      // buffered output copied from the parent.
      try {
        body(pipes);
      } catch (...) {
        report(pipes, "uncaught exception");
        _exit(2);
      }
      _exit(0);
    }
    // The parent drops its copy of the child's write end; while that stayed open, reading the
    // report pipe would never show that the child has ended.
    close(reportPipe[1]);
    close(goPipe[0]);
    reportFd = reportPipe[0];
    goFd = goPipe[1];
  }

  ~PtyChild() {
    // exitStatus() sets pid to -1 once it has waited. The check matters because kill(-1, ...)
    // would signal all processes the user may signal. SIGKILL also ends a child that is stopped or
    // blocked.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {master, slave, reportFd, goFd})
      if (fd >= 0) close(fd);
  }

  // Reads from the terminal and the report pipe until done() holds; false when the child has
  // gone and sends nothing more (a generous bound keeps a broken backend from hanging the suite).
  bool pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fds[2] = {{master, POLLIN, 0}, {reportFd, POLLIN, 0}};
      const int ready = poll(fds, 2, 100);
      if (ready < 0 && errno != EINTR) return false;
      // This is a full 100 ms of silence after the report pipe has closed. The test's own slave
      // descriptor keeps the terminal open, so the master falls quiet instead of reporting a
      // hang-up when the child ends.
      if (ready == 0 && reportFd < 0) return false;  // the child has ended and all it sent is read
      char buffer[4096];
      if ((fds[0].revents & POLLIN) != 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
      }
      // A pipe whose writer is gone can show POLLHUP without POLLIN; the read that then returns 0
      // is what marks the end. poll() skips negative descriptors, so a reportFd of -1 simply drops
      // out of the next rounds.
      if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = read(reportFd, buffer, sizeof buffer);
        if (n > 0) reports.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) {
          close(reportFd);
          reportFd = -1;
        }
      }
    }
    return true;
  }

  // What the child sent before the named mark, since the previous mark.
  std::string untilMark(const std::string& name) {
    const std::string m = "\x1b]mark:" + name + "\x07";
    if (!pump([&] { return output.find(m) != std::string::npos; })) {
      ADD_FAILURE() << "no mark " << name << "; sent: " << printable(output) << "; reported: " << reports;
      return {};
    }
    const std::size_t at = output.find(m);
    std::string before = output.substr(0, at);
    // The mark goes along with the text before it: from "AB", mark, "CD" the caller gets "AB", and
    // "CD" stays for the next call. A mark passed over would stay inside the next result.
    output.erase(0, at + m.size());
    return before;
  }

  std::string nextReport() {
    if (!pump([&] { return reports.find('\n') != std::string::npos; })) {
      ADD_FAILURE() << "no report; sent: " << printable(output) << "; reported: " << reports;
      return {};
    }
    const std::size_t end = reports.find('\n');
    std::string line = reports.substr(0, end);
    // An empty line is a report in its own right, such as the one from caughtSignals() when no
    // handler is set; a missing line also returns "" but records a failure first.
    reports.erase(0, end + 1);
    return line;
  }

  void letGo() {
    if (write(goFd, "g", 1) != 1) ADD_FAILURE() << "the child is gone";
  }

  void type(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "cannot type";
  }

  // Types more than the terminal holds at once, reading what the child sends meanwhile.
  void typeWhileReading(const std::string& bytes) {
    // Without O_NONBLOCK a write could block on a full input queue while the child blocks on
    // output that nobody reads, and neither would move again. The old flags come back at the end
    // because type() counts a short write as a failure.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
      pollfd fd{master, POLLIN | POLLOUT, 0};
      if (poll(&fd, 1, 10000) <= 0) {
        ADD_FAILURE() << "the terminal took " << done << " of " << bytes.size() << " bytes";
        break;
      }
      char buffer[4096];
      const ssize_t got = (fd.revents & POLLIN) != 0 ? read(master, buffer, sizeof buffer) : 0;
      if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
      const ssize_t put = (fd.revents & POLLOUT) != 0 ? write(master, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 4096)) : 0;
      if (put > 0) done += static_cast<std::size_t>(put);
    }
    fcntl(master, F_SETFL, flags);
  }

  int unreadInput() {
    int waiting = 0;
    return ioctl(slave, FIONREAD, &waiting) == 0 ? waiting : -1;
  }

  // Types while the child is stopped, so that the bytes are known to have reached its terminal,
  // then lets it go on and waits until it has read them.
  void typeAndWaitUntilRead(const std::string& bytes) {
    // SIGSTOP cannot be caught, and waitpid() with WUNTRACED returns once the child has really
    // stopped. Were the child still running, it could read the bytes before the first loop saw
    // them, and that loop would wait in vain for the full count.
    kill(pid, SIGSTOP);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    type(bytes);
    for (int i = 0; i < 5000 && unreadInput() < static_cast<int>(bytes.size()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGCONT);
    for (int i = 0; i < 5000 && unreadInput() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int exitStatus() {
    int status = 0;
    waitpid(pid, &status, 0);
    // The process number is free for reuse after the wait, so the destructor must not signal it.
    pid = -1;
    // A death by signal is given as a shell does, 128 plus the number: SIGABRT, 6, gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += c == 0x1b ? std::string("\\e") : c < 0x20 ? "^" + std::string(1, char(c + 64)) : std::string(1, char(c));
    return out;
  }
};

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// A terminal of the type the child runs under, fed with what the child sent.
testing::EmulatedTerminal emulated(const char* term, int rows, int columns) {
  const auto caps = readCapabilities(term);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  return testing::EmulatedTerminal(caps.value_or(TerminalCapabilities{}), rows, columns);
}

std::string rowText(const testing::EmulatedTerminal& t, int row, int from, int count) {
  std::string out;
  // The emulator counts rows and columns from 0, where cellAt() counts from 1. Glyphs are narrowed
  // to char, so this suits ASCII text only.
  for (int c = from; c < from + count; ++c) out += static_cast<char>(t.at(row, c).glyph);
  return out;
}

void putString(TextScreen& s, int row, int column, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i)
    cellAt(s, row, column + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), attribute};
}

std::string modes(int fd = STDIN_FILENO) {
  termios t{};
  tcgetattr(fd, &t);
  // These flags decide what reaches the program: with ICANON off a key arrives without waiting for
  // Enter, with ISIG off Ctrl-C is a byte and not a signal, with IXON off Ctrl-S does not stop the
  // output, and with ICRNL off Enter stays 13 instead of becoming 10.
  return std::string("icanon=") + ((t.c_lflag & ICANON) ? "1" : "0") + " echo=" + ((t.c_lflag & ECHO) ? "1" : "0") +
         " isig=" + ((t.c_lflag & ISIG) ? "1" : "0") + " ixon=" + ((t.c_iflag & IXON) ? "1" : "0") +
         " icrnl=" + ((t.c_iflag & ICRNL) ? "1" : "0");
}

// Which of the signals have a handler of their own: H(UP) T(ERM) W(INCH) I(NT) Z (TSTP).
std::string caughtSignals() {
  std::string out;
  const std::pair<int, char> signals[] = {{SIGHUP, 'H'}, {SIGTERM, 'T'}, {SIGWINCH, 'W'}, {SIGINT, 'I'}, {SIGTSTP, 'Z'}};
  for (const auto& [s, letter] : signals) {
    struct sigaction a {};
    sigaction(s, nullptr, &a);
    if (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN) out += letter;
  }
  return out;
}

TEST(TerminalBackend, SendsOnlyTheCellsThatChangedAndGivesTheTerminalBack) {
  PtyChild child("xterm-256color", 80, 25, [](const ChildPipes& p) {
    auto b = makeTerminalBackend();
    b->start();
    report(p, modes());
    report(p, caughtSignals());
    TextScreen s;
    putString(s, 1, 1, "HELLO", 0x1E);
    b->present(s);
    mark("first");
    waitForGo(p);
    cellAt(s, 10, 40) = Cell{0x01, 0x07};
    b->present(s);
    mark("second");
    b->present(s);
    mark("unchanged");
    b->finish(ScreenLeft::Cleared);
    // The second call must do no harm: both fall before one mark, and the modes reported next must
    // still be the normal ones.
    b->finish(ScreenLeft::Cleared);
    mark("finished");
    report(p, modes());
    report(p, caughtSignals());
    b->start();  // the program starts again after a restart
    // No cell has changed since the last present(), yet the whole screen has to be sent, because
    // the alternate screen is entered anew and what was drawn before cannot be counted on.
    b->present(s);
    mark("again");
    b->finish(ScreenLeft::Cleared);
  });
  EXPECT_EQ(child.nextReport(), "icanon=0 echo=0 isig=0 ixon=0 icrnl=0");
  EXPECT_EQ(child.nextReport(), "HTWIZ") << "SIGTSTP gives the terminal back before the stop";

  testing::EmulatedTerminal terminal = emulated("xterm-256color", 25, 80);
  const std::string first = child.untilMark("first");
  terminal.feed(first);
  EXPECT_EQ(rowText(terminal, 0, 0, 6), "HELLO ");
  // Attribute 0x1E has foreground 14 and background 1 in PC order, where blue is 1 and red 4.
  // Terminals number those two the other way round, so PC yellow, 8 + 6, becomes 8 + 3 = 11 and PC
  // blue becomes 4.
  EXPECT_EQ(terminal.at(0, 4).foreground, 11) << "yellow: " << PtyChild::printable(first);
  EXPECT_EQ(terminal.at(0, 4).background, 4) << "on blue: " << PtyChild::printable(first);
  EXPECT_TRUE(terminal.alternate);
  EXPECT_EQ(first.find("\x1b[?1049"), first.rfind("\x1b[?1049")) << "the alternate screen entered once";
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_TRUE(terminal.errors.empty()) << terminal.errors.front();

  child.letGo();
  const std::string second = child.untilMark("second");
  terminal.feed(second);
  EXPECT_EQ(terminal.at(9, 39).glyph, U'\u263A') << "byte 1 shows as its glyph under LC_ALL=C";
  // The cell's place, its colours and its glyph.
  EXPECT_LE(second.size(), 20u) << PtyChild::printable(second);
  EXPECT_FALSE(contains(second, "HELLO"));
  EXPECT_EQ(child.untilMark("unchanged"), "");

  const std::string finished = child.untilMark("finished");
  EXPECT_TRUE(contains(finished, "\x1b[?1049l")) << "back to the normal screen: " << PtyChild::printable(finished);
  EXPECT_TRUE(contains(finished, "\x1b[?25h")) << "the cursor is visible: " << PtyChild::printable(finished);
  EXPECT_EQ(child.nextReport(), "icanon=1 echo=1 isig=1 ixon=1 icrnl=1");
  EXPECT_EQ(child.nextReport(), "");

  const std::string again = child.untilMark("again");
  EXPECT_TRUE(contains(again, "\x1b[?1049h")) << PtyChild::printable(again);
  EXPECT_TRUE(contains(again, "HELLO")) << "the whole screen is drawn again";
  EXPECT_EQ(child.exitStatus(), 0);
}

TEST(TerminalBackend, TypedBytesBecomeKeys) {
  PtyChild child("xterm-256color", 80, 25, [](const ChildPipes& p) {
    auto b = makeTerminalBackend();
    b->start();
    TextScreen s;
    mark("ready");
    for (;;) {
      const Key k = b->waitForKey(s);
      report(p, keyText(k));
      if (k == charKey('q')) break;
    }
    b->finish(ScreenLeft::Cleared);
  });
  child.untilMark("ready");
  struct Case {
    const char* name;
    std::string bytes;
    const char* key;
  };
  // The split literal for Alt-D is needed because d is a hexadecimal digit and would be read as
  // part of the escape before it. The e acute arrives as two UTF-8 bytes and becomes the single
  // code 130 of code page 437.
  const Case cases[] = {
      {"Ctrl-Left", "\x1b[1;5D", "x 115"}, {"Ctrl-PgUp", "\x1b[5;5~", "x 132"}, {"F5", "\x1b[15~", "x 63"},
      {"Ctrl-C", "\x03", "c 3"},           {"Ctrl-Z", "\x1a", "c 26"},           {"Ctrl-S", "\x13", "c 19"},
      {"Ctrl-\\", "\x1c", "c 28"},         {"Enter", "\r", "c 13"},              {"Backspace", "\x7f", "c 8"},
      {"lone Esc", "\x1b", "c 27"},        {"Alt-D", "\x1b" "d", "x 32"},        {"e acute", "\xc3\xa9", "c 130"},
      {"unknown", "\x1b[24~", "x 255"},    {"q", "q", "c 113"},
  };
  for (const Case& c : cases) {
    // The report is awaited before the next case is typed; otherwise the following bytes could
    // join the lone Esc and turn it into an Alt key or the start of a sequence.
    child.type(c.bytes);
    EXPECT_EQ(child.nextReport(), c.key) << c.name;
  }
  EXPECT_EQ(child.exitStatus(), 0);
}

// The key wait ends on a signal that asks the program to end, and when the terminal closes.
TEST(TerminalBackend, HangUpAndTerminationEndTheKeyWait) {
  struct Case {
    const char* name;
    std::function<void(PtyChild&)> act;
    const char* expected;
  };
  // The strings hold Linux signal numbers, such as 15 for SIGTERM. SIGRTMIN and SIGRTMAX are not
  // constants in glibc but values found at run time, so their text is built in the loop.
  const Case cases[] = {
      {"SIGHUP", [](PtyChild& c) { kill(c.pid, SIGHUP); }, "closed 1"},
      {"SIGTERM", [](PtyChild& c) { kill(c.pid, SIGTERM); }, "closed 15"},
      {"SIGINT", [](PtyChild& c) { kill(c.pid, SIGINT); }, "closed 2"},
      {"SIGQUIT", [](PtyChild& c) { kill(c.pid, SIGQUIT); }, "closed 3"},
      {"SIGUSR1", [](PtyChild& c) { kill(c.pid, SIGUSR1); }, "closed 10"},
      {"SIGUSR2", [](PtyChild& c) { kill(c.pid, SIGUSR2); }, "closed 12"},
      {"SIGALRM", [](PtyChild& c) { kill(c.pid, SIGALRM); }, "closed 14"},
      {"SIGPIPE", [](PtyChild& c) { kill(c.pid, SIGPIPE); }, "closed 13"},
      {"SIGVTALRM", [](PtyChild& c) { kill(c.pid, SIGVTALRM); }, "closed 26"},
      {"SIGPROF", [](PtyChild& c) { kill(c.pid, SIGPROF); }, "closed 27"},
      {"SIGXCPU", [](PtyChild& c) { kill(c.pid, SIGXCPU); }, "closed 24"},
      {"SIGPOLL", [](PtyChild& c) { kill(c.pid, SIGPOLL); }, "closed 29"},
      {"SIGPWR", [](PtyChild& c) { kill(c.pid, SIGPWR); }, "closed 30"},
      {"SIGRTMIN", [](PtyChild& c) { kill(c.pid, SIGRTMIN); }, nullptr},
      {"SIGRTMAX", [](PtyChild& c) { kill(c.pid, SIGRTMAX); }, nullptr},
      {"terminal closed",
       [](PtyChild& c) {
         // Closing the master hangs up the terminal, and the kernel sends SIGHUP to the child as
         // session leader. The -1 keeps the destructor from closing the same numbers a second
         // time.
         close(c.slave);
         close(c.master);
         c.slave = c.master = -1;
       },
       "closed 1"},
  };
  for (const Case& c : cases) {
    PtyChild child("xterm-256color", 80, 25, [](const ChildPipes& p) {
      auto b = makeTerminalBackend();
      b->start();
      TextScreen s;
      mark("ready");
      try {
        b->waitForKey(s);
        report(p, "a key");
      } catch (const InputClosed& closed) {
        b->present(s);  // the program ends as the menu's E does: shows its last screen
        b->finish(ScreenLeft::Cleared);
        report(p, "closed " + std::to_string(closed.signal));
        report(p, caughtSignals());
      }
    });
    child.untilMark("ready");
    c.act(child);
    const std::string expected = c.expected != nullptr ? c.expected : "closed " + std::to_string(
        std::string(c.name) == "SIGRTMIN" ? SIGRTMIN : SIGRTMAX);
    EXPECT_EQ(child.nextReport(), expected) << c.name;
    EXPECT_EQ(child.nextReport(), "") << c.name << ": the handlers are gone after finish";
    EXPECT_EQ(child.exitStatus(), 0) << c.name;
  }
}

TEST(TerminalBackend, ASmallWindowShowsANoticeAndDropsKeysUntilItGrows) {
  PtyChild child("xterm-256color", 79, 25, [](const ChildPipes& p) {
    auto b = makeTerminalBackend();
    b->start();
    TextScreen s;
    putString(s, 25, 1, "BOTTOM", 0x07);
    b->present(s);
    mark("small");
    report(p, keyText(b->waitForKey(s)));
    b->finish(ScreenLeft::Cleared);
  });
  const std::string small = child.untilMark("small");
  EXPECT_TRUE(contains(small, "TABLORIX needs a window of at least 80 x 25; this one is 79 x 25."))
      << PtyChild::printable(small);
  EXPECT_FALSE(contains(small, "BOTTOM"));
  // The a has to be read while the window is still small. If it were still waiting at the resize,
  // it would count as an ordinary key and the report would be "c 97".
  child.typeAndWaitUntilRead("a");
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  // Changing the size through the master makes the kernel send SIGWINCH to the child's process
  // group. The child is inside waitForKey() by then, so the redraw has to happen during that wait.
  ioctl(child.master, TIOCSWINSZ, &size);
  EXPECT_TRUE(child.pump([&] { return contains(child.output, "BOTTOM"); })) << "redrawn after the resize";
  child.type("b");
  EXPECT_EQ(child.nextReport(), "c 98") << "the key typed at the notice was dropped";
  EXPECT_EQ(child.exitStatus(), 0);
}

// At the notice the ways out leave the program as the menu's E does; a terminal that takes
// xterm's window-size request is asked once for a window that holds the screen.
TEST(TerminalBackend, AtTheNoticeEscF10AltQAndCtrlQLeave) {
  struct Case {
    const char* term;
    const char* name;
    std::string bytes;
    bool asked;
  };
  const Case cases[] = {
      {"xterm-256color", "Esc", "\x1b", true},
      {"xterm", "F10", "\x1b[21~", true},
      {"screen", "Alt-Q", "\x1bq", false},
      {"linux", "Ctrl-Q", "\x11", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child(c.term, 80, 24, [](const ChildPipes& p) {
      auto b = makeTerminalBackend();
      b->start();
      TextScreen s;
      b->present(s);
      mark("notice");
      try {
        report(p, keyText(b->waitForKey(s)));
      } catch (const LeaveRequested&) {
        report(p, "leave");
      }
      b->finish(ScreenLeft::Cleared);
    });
    const std::string notice = child.untilMark("notice");
    testing::EmulatedTerminal terminal = emulated(c.term, 24, 80);
    terminal.feed(notice);
    std::string text;
    for (int row = 0; row < 3; ++row) {
      std::string line = rowText(terminal, row, 0, 80);
      // In a blank row find_last_not_of() gives npos, and npos + 1 is 0, so the whole row goes.
      // The rows are then joined with one space, which undoes the wrapping of the notice.
      line.erase(line.find_last_not_of(' ') + 1);
      text += (row > 0 && !line.empty() ? " " : "") + line;
    }
    EXPECT_EQ(text,
              "TABLORIX needs a window of at least 80 x 25; this one is 80 x 24. Esc, F10, Alt-Q or Ctrl-Q leaves "
              "TABLORIX.");
    EXPECT_EQ(contains(notice, "\x1b[8;25;80t"), c.asked) << PtyChild::printable(notice);
    child.typeAndWaitUntilRead("x");  // dropped
    child.type(c.bytes);
    EXPECT_EQ(child.nextReport(), "leave");
    EXPECT_EQ(child.exitStatus(), 0);
  }
}

// Only the screen's cells exist: a window of any size, however large, costs nothing more.
TEST(TerminalBackend, AHugeWindowCostsNothingMore) {
  // 46341 x 46341 is 2147488281, just above the largest 32-bit signed integer, 2147483647, so a
  // count of the window's cells held in an int would overflow.
  PtyChild child("xterm-256color", 46341, 46341, [](const ChildPipes& p) {
    auto b = makeTerminalBackend();
    b->start();
    TextScreen s;
    putString(s, 1, 1, "CORNER", 0x07);
    putString(s, 25, 78, "END", 0x70);
    b->present(s);
    mark("shown");
    report(p, keyText(b->waitForKey(s)));
    b->finish(ScreenLeft::Cleared);
  });
  const std::string shown = child.untilMark("shown");
  EXPECT_TRUE(contains(shown, "CORNER") && contains(shown, "END")) << PtyChild::printable(shown);
  EXPECT_LT(shown.size(), 2000u);
  winsize size{};
  size.ws_col = size.ws_row = 65535;
  ioctl(child.master, TIOCSWINSZ, &size);
  // untilMark() has taken the first drawing out of output, so END can only come from a new one.
  EXPECT_TRUE(child.pump([&] { return contains(child.output, "END"); })) << "redrawn after the resize";
  child.type("k");
  EXPECT_EQ(child.nextReport(), "c 107");
  EXPECT_EQ(child.exitStatus(), 0);
}

TEST(TerminalBackend, SoundsAndTheLinuxConsolesTone) {
  for (const char* term : {"linux", "xterm-256color"}) {
    PtyChild child(term, 80, 25, [](const ChildPipes&) {
      auto b = makeTerminalBackend();
      b->start();
      TextScreen s;
      putString(s, 2, 1, "MARKED", 0x04);
      // No present() comes first: the sound call itself has to show the screen it is given.
      b->shortTone(s);
      mark("tone");
      b->beep(s);
      mark("beep");
      b->finish(ScreenLeft::Cleared);
    });
    const std::string tone = child.untilMark("tone");
    const std::string beep = child.untilMark("beep");
    const bool linux = std::string(term) == "linux";
    // The last BEL is the sound: ncurses ends some control strings (OSC 104) with one too.
    const std::size_t shown = tone.find("MARKED"), bell = tone.rfind('\a');
    EXPECT_NE(bell, std::string::npos) << term;
    EXPECT_LT(shown, bell) << term << ": the screen shows before the sound: " << PtyChild::printable(tone);
    // On the Linux console ESC [10;n] sets the bell's pitch in hertz and ESC [11;n] its length in
    // milliseconds. The same sequences without a number restore the defaults, so the tone does not
    // change later beeps.
    EXPECT_EQ(contains(tone, "\x1b[10;420]\x1b[11;23]\a\x1b[10]\x1b[11]"), linux) << term << ": " << PtyChild::printable(tone);
    EXPECT_TRUE(contains(beep, "\a")) << term;
    EXPECT_FALSE(contains(beep, "\x1b[10;")) << term;
  }
}

TEST(TerminalBackend, CursorShapeFollowsTheScanLines) {
  struct Case {
    const char* term;
    std::string normal, insert, afterwards;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"screen", "\x1b[34h\x1b[?25h", "\x1b[34l", "\x1b[34h\x1b[?25h"},  // no Ss: the very visible cursor
  };
  for (const Case& c : cases) {
    PtyChild child(c.term, 80, 25, [](const ChildPipes&) {
      auto b = makeTerminalBackend();
      b->start();
      TextScreen s;
      // The last two numbers are the first and last scan lines of the cursor: 5 to 7 is a low bar,
      // shown as an underline (shape 4), and 1 to 7 is a tall one, shown as a block (shape 2).
      // Shape 0 gives the terminal its own default back.
      s.cursor = CursorState{5, 10, true, 5, 7};
      b->present(s);
      mark("normal");
      s.cursor.startLine = 1;
      b->present(s);
      mark("insert");
      b->finish(ScreenLeft::Cleared);
      mark("finished");
    });
    const std::string normal = child.untilMark("normal");
    EXPECT_TRUE(contains(normal, c.normal)) << c.term << ": " << PtyChild::printable(normal);
    EXPECT_TRUE(contains(normal, "\x1b[5;10H")) << c.term << ": " << PtyChild::printable(normal);
    const std::string insert = child.untilMark("insert");
    EXPECT_TRUE(contains(insert, c.insert)) << c.term << ": " << PtyChild::printable(insert);
    const std::string finished = child.untilMark("finished");
    EXPECT_TRUE(contains(finished, c.afterwards)) << c.term << ": " << PtyChild::printable(finished);
  }
}

TEST(TerminalBackend, ColoursByTerminal) {
  struct Case {
    const char* term;
    bool monochrome;
    std::uint8_t attribute;
    testing::EmulatedCell look;  // of the T
  };
  // The 0x1E case shows the fold to eight colours: yellow, 11 on a terminal with more colours,
  // loses 8 and becomes 3 with bold. Without colours the attributes are read as on a monochrome
  // display, where 0x70 is reverse video and 0x01 underlines.
  const Case cases[] = {
      {"xterm-256color", false, 0x0F, {U'T', 15, 0, false, false, false}},  // bright white as itself
      {"screen", false, 0x0F, {U'T', 7, 0, true, false, false}},            // 8 colours: bright as bold
      {"linux", false, 0x1E, {U'T', 3, 4, true, false, false}},             // yellow on blue
      {"xterm-mono", true, 0x70, {U'T', -1, -1, false, false, true}},       // no colours: the monochrome display
      {"xterm-mono", true, 0x01, {U'T', -1, -1, false, true, false}},
  };
  for (const Case& c : cases) {
    const std::uint8_t attribute = c.attribute;
    PtyChild child(c.term, 80, 25, [attribute](const ChildPipes& p) {
      auto b = makeTerminalBackend();
      b->start();
      report(p, b->monochrome() ? "monochrome" : "colour");
      TextScreen s;
      putString(s, 3, 3, "TEXT", attribute);
      b->present(s);
      mark("shown");
      b->finish(ScreenLeft::Cleared);
    });
    EXPECT_EQ(child.nextReport(), c.monochrome ? "monochrome" : "colour") << c.term;
    testing::EmulatedTerminal terminal = emulated(c.term, 25, 80);
    const std::string shown = child.untilMark("shown");
    terminal.feed(shown);
    EXPECT_EQ(rowText(terminal, 2, 2, 4), "TEXT") << c.term;
    EXPECT_EQ(terminal.at(2, 2), c.look) << c.term << ": " << PtyChild::printable(shown);
    EXPECT_TRUE(terminal.errors.empty()) << c.term << ": " << terminal.errors.front();
  }
}

TEST(TerminalBackend, AnUncaughtExceptionGivesTheTerminalBack) {
  PtyChild child("xterm-256color", 80, 25, [](const ChildPipes&) {
    auto b = makeTerminalBackend();
    b->start();
    TextScreen s;
    b->present(s);
    mark("ready");
    // Neither finish() nor the destructor of b runs on this way out, so the terminal is restored
    // only if the backend has hooked into termination or the abort itself.
    std::terminate();
  });
  child.untilMark("ready");
  EXPECT_TRUE(child.pump([&] { return contains(child.output, "\x1b[?1049l"); })) << PtyChild::printable(child.output);
  EXPECT_EQ(child.exitStatus(), 128 + SIGABRT);
}

// A fault gives the terminal back as the program found it (the modes, the cursor, the colours;
// the alternate screen left, or without one the screen left standing, the bottom row erased) and
// ends the program as the signal's own action does.
TEST(TerminalBackend, AFaultGivesTheTerminalBackAndEndsAsTheSignalWould) {
  for (const char* term : {"xterm-256color", "linux"}) {
    for (const int fault : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
      SCOPED_TRACE(std::string(term) + ", signal " + std::to_string(fault));
      PtyChild child(term, 80, 25, [](const ChildPipes& p) {
        auto b = makeTerminalBackend();
        b->start();
        TextScreen s;
        putString(s, 3, 14, "Alpha", 0x70);
        s.cursor = CursorState{3, 19, true, 1, 7};
        b->present(s);
        report(p, modes());
        mark("ready");
        // The fault strikes during this wait. The line after it must not be reached, which the
        // empty reports at the end confirm.
        b->waitForKey(s);
        report(p, "a key");
      });
      EXPECT_EQ(child.nextReport(), "icanon=0 echo=0 isig=0 ixon=0 icrnl=0");
      testing::EmulatedTerminal terminal = emulated(term, 25, 80);
      terminal.feed(child.untilMark("ready"));
      ASSERT_EQ(kill(child.pid, fault), 0);
      // Waiting for the end first means that all output has been sent when the next line drains
      // it. done() there never holds, so pump() returns once the report pipe has closed and the
      // terminal has been quiet.
      EXPECT_EQ(child.exitStatus(), 128 + fault);
      child.pump([] { return false; });  // all it sent
      terminal.feed(child.output);
      // The slave kept open by the test still shows the modes after the child has died.
      EXPECT_EQ(modes(child.slave), "icanon=1 echo=1 isig=1 ixon=1 icrnl=1");
      EXPECT_TRUE(terminal.errors.empty()) << terminal.errors.front();
      EXPECT_FALSE(terminal.alternate) << PtyChild::printable(child.output);
      EXPECT_TRUE(terminal.cursorVisible);
      EXPECT_EQ(terminal.cursorShape, kShapeDefault);
      EXPECT_FALSE(terminal.pasteMode);
      EXPECT_EQ(terminal.pen, testing::SgrPen{});
      if (std::string(term) == "linux") {
        EXPECT_EQ(rowText(terminal, 2, 13, 5), "Alpha") << "the screen stands";
        EXPECT_EQ(terminal.row, 24);
        EXPECT_EQ(terminal.column, 0);
      }
      EXPECT_EQ(child.reports, "") << "nothing ran on after the fault";
    }
  }
}

// The ways the program gives the terminal back: the menu's end, the error report's, a fault
// signal's and an uncaught exception's.
enum class End { Cleared, AsItStands, Fault, Exception };

// Under every terminal type, what the start asks of the terminal and what each end gives back:
// bracketed paste on every type, xterm's metaSendsEscape where the type takes xterm's name, and
// the terminal's own colours before the last erase. The terminal here ignores the switch to
// the alternate screen, as GNU screen does with altscreen off, so that what the end leaves on
// the screen shows.
TEST(TerminalBackend, EveryTerminalTypeIsAskedForPasteAndMetaAndGivenBackAtEveryEnd) {
  const char* const types[] = {"xterm",  "xterm-256color", "rxvt-unicode-256color", "screen", "screen-256color",
                               "tmux-256color", "linux",  "vt100"};
  const std::pair<End, const char*> ends[] = {
      {End::Cleared, "the menu's end"}, {End::AsItStands, "the error report's end"}, {End::Fault, "a fault"},
      {End::Exception, "an uncaught exception"}};
  for (const char* term : types) {
    for (const auto& [end, endName] : ends) {
      SCOPED_TRACE(std::string(term) + ", " + endName);
      PtyChild child(term, 80, 25, [end = end](const ChildPipes&) {
        auto b = makeTerminalBackend();
        b->start();
        TextScreen s;  // blanks on the menu's black, as the last screen before the end
        for (Cell& c : s.cells) c = Cell{' ', 0x07};
        putString(s, 3, 14, "Alpha", 0x70);
        b->present(s);
        mark("started");
        if (end == End::Cleared) b->finish(ScreenLeft::Cleared);
        if (end == End::AsItStands) b->finish(ScreenLeft::AsItStands);
        if (end == End::Fault) b->waitForKey(s);
        if (end == End::Exception) std::terminate();
        mark("ended");
      });
      const bool xtermLike = std::string(term).starts_with("xterm");
      testing::EmulatedTerminal terminal = emulated(term, 25, 80);
      terminal.hasAlternateScreen = false;
      const std::string started = child.untilMark("started");
      terminal.feed(started);
      EXPECT_TRUE(terminal.pasteMode) << PtyChild::printable(started);
      EXPECT_EQ(started.find("\x1b[?2004h"), started.rfind("\x1b[?2004h")) << "asked once";
      EXPECT_EQ(terminal.metaSendsEscape, xtermLike) << PtyChild::printable(started);
      EXPECT_EQ(contains(started, "1036"), xtermLike) << "only xterm's name is sent xterm's request";
      if (end == End::Fault) {
        ASSERT_EQ(kill(child.pid, SIGSEGV), 0);
      }
      if (end == End::Cleared || end == End::AsItStands) {
        terminal.feed(child.untilMark("ended"));
      } else {
        child.exitStatus();
        child.pump([] { return false; });  // all it sent
        terminal.feed(child.output);
      }
      EXPECT_TRUE(terminal.errors.empty()) << terminal.errors.front();
      EXPECT_FALSE(terminal.pasteMode);
      EXPECT_FALSE(terminal.metaSendsEscape) << "the setting found";
      EXPECT_EQ(terminal.penAtLastErase, testing::SgrPen{}) << "the last erase in the terminal's own colours";
      EXPECT_EQ(terminal.pen, testing::SgrPen{});
      EXPECT_TRUE(terminal.cursorVisible);
      if (end == End::Exception) continue;  // its message follows on the bottom row, and scrolls the screen
      EXPECT_EQ(terminal.row, 24);
      EXPECT_EQ(terminal.column, 0);
      const bool cleared = end == End::Cleared;
      std::string leftOver;  // the first cell that should be blank in the terminal's own colours and is not
      for (int r = cleared ? 0 : 24; r < 25 && leftOver.empty(); ++r)
        for (int c = 0; c < 80 && leftOver.empty(); ++c)
          if (!(terminal.at(r, c) == testing::EmulatedCell{}))
            leftOver = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + " on " +
                       std::to_string(terminal.at(r, c).background);
      EXPECT_EQ(leftOver, "");
      if (!cleared) {
        EXPECT_EQ(rowText(terminal, 2, 13, 5), "Alpha") << "the screen stands";
      }
    }
  }
}

// The setting of metaSendsEscape that the program found comes back, whichever it was, also
// after a stop the program could not see coming (SIGSTOP), after which it takes the terminal
// again without having given it back.
TEST(TerminalBackend, MetaSendsEscapeComesBackAsItWasFound) {
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "found set" : "found reset");
    PtyChild child("xterm-256color", 80, 25, [](const ChildPipes&) {
      auto b = makeTerminalBackend();
      b->start();
      TextScreen s;
      b->present(s);
      mark("started");
      while (b->waitForKey(s) != charKey('q')) {
      }
      b->finish(ScreenLeft::Cleared);
      mark("ended");
    });
    testing::EmulatedTerminal terminal = emulated("xterm-256color", 25, 80);
    terminal.metaSendsEscape = found;
    terminal.feed(child.untilMark("started"));
    EXPECT_TRUE(terminal.metaSendsEscape);
    kill(child.pid, SIGSTOP);
    kill(child.pid, SIGCONT);
    ASSERT_TRUE(child.pump([&] { return contains(child.output, "\x1b[?1036h"); })) << "asked again after the return";
    child.type("q");
    const std::string rest = child.untilMark("ended");
    EXPECT_FALSE(contains(rest, "\x1b[?1036s")) << "saved only once: " << PtyChild::printable(rest);
    terminal.feed(rest);
    EXPECT_TRUE(terminal.errors.empty()) << terminal.errors.front();
    EXPECT_EQ(terminal.metaSendsEscape, found);
  }
}

// Every character of a paste arrives, and what one read brings is drawn once, after all of it:
// here each key turns the face in the corner over, and a read of a thousand keys shows only
// the last face. A paste larger than any read arrives whole as well.
TEST(TerminalBackend, APasteArrivesWholeAndIsDrawnOncePerRead) {
  PtyChild child("xterm-256color", 80, 25, [](const ChildPipes& p) {
    auto b = makeTerminalBackend();
    b->start();
    TextScreen s;
    for (const char* round : {"small", "large"}) {
      mark(std::string("ready for the ") + round);
      std::string typed;
      // The Return typed after the end of the paste closes a round. Line ends inside the paste
      // must not arrive as 13, or the large round would stop after its first line.
      for (Key k = b->waitForKey(s); k != charKey(13); k = b->waitForKey(s)) {
        typed += static_cast<char>(k.character);
        // Odd counts show byte 1 and even counts byte 2, so each character changes the cell, and
        // drawing after each one would send as many faces. 1001 is odd, so the last face is
        // U+263A.
        cellAt(s, 1, 1) = Cell{static_cast<std::uint8_t>(typed.size() % 2 == 1 ? 0x01 : 0x02), 0x07};
      }
      b->present(s);
      mark(std::string("typed the ") + round);
      report(p, typed);
    }
    b->finish(ScreenLeft::Cleared);
  });
  const auto paste = [](const std::string& text) { return "\x1b[200~" + text + "\x1b[201~\r"; };
  const auto faces = [](const std::string& sent) {
    std::size_t n = 0;
    for (const char* face : {"\u263A", "\u263B"})
      for (std::size_t at = sent.find(face); at != std::string::npos; at = sent.find(face, at + 1)) ++n;
    return n;
  };

  child.untilMark("ready for the small");
  const std::string small(1001, 'x');
  child.typeAndWaitUntilRead(paste(small));
  const std::string drawn = child.untilMark("typed the small");
  EXPECT_EQ(faces(drawn), 1u) << PtyChild::printable(drawn);
  EXPECT_TRUE(contains(drawn, "\u263A")) << "the face of an odd count";
  EXPECT_EQ(child.nextReport(), small);

  child.untilMark("ready for the large");
  std::string large, expected;
  for (int line = 0; line < 8000; ++line) {
    const std::string number = std::to_string(line);
    large += "Caf\xc3\xa9 " + number + "\r\n";  // e acute in UTF-8; the line ends type nothing
    expected += "Caf\x82 " + number;
  }
  // The 8000 lines make 94890 bytes, more than the terminal's input queue holds, so typing and
  // reading have to alternate. They become 70890 characters, as the two bytes of e acute shrink to
  // one and the line ends vanish.
  child.typeWhileReading(paste(large));
  child.untilMark("typed the large");
  const std::string typed = child.nextReport();
  EXPECT_EQ(typed.size(), expected.size());
  // Compared as a bool so that a failure does not print both long texts; the size check before it
  // still shows how much arrived.
  EXPECT_TRUE(typed == expected) << "the paste arrived changed";
  EXPECT_EQ(child.exitStatus(), 0);
}

// A terminal type terminfo does not know, or one that cannot address the cursor, makes no
// backend, and nothing reaches the terminal.
TEST(TerminalBackend, AnUnknownOrUnaddressableTerminalTypeMakesNoBackend) {
  for (const char* type : {"no-such-terminal-type", "dumb", ""}) {
    PtyChild child(type, 80, 25, [](const ChildPipes& p) {
      // The pointer is only tested and start() is not called, so the empty output checked below
      // also shows that a refused terminal type sends nothing while it is looked up.
      report(p, makeTerminalBackend() ? "made" : "none");
      mark("done");
    });
    EXPECT_EQ(child.nextReport(), "none") << type;
    EXPECT_EQ(child.untilMark("done"), "") << type;
    EXPECT_EQ(child.exitStatus(), 0) << type;
  }
}

}  // namespace
}  // namespace tablorix
