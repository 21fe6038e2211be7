#include "console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace tablorix {

namespace {

// A signal handler can reach nothing but these; they are the program's only state outside
// Program, and belong to the process rather than to a run.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gResized = 0;
std::array<int, 2> gWakePipe = {-1, -1};  // the self-pipe: read end, write end

// The raw terminal types Ctrl-C and Ctrl-\ as characters, so SIGINT and SIGQUIT come only from
// kill; they end the program like SIGTERM, with the index written and the terminal given back.
constexpr std::array<int, 5> kSignals = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH};
std::array<struct sigaction, kSignals.size()> gEarlierActions{};
bool gCaught = false;

void noteSignal(int signal) {
  const int savedErrno = errno;
  if (signal == SIGWINCH) {
    gResized = 1;
  } else if (gEndSignal == 0) {
    gEndSignal = signal;
  }
  const char wake = 0;
  if (write(gWakePipe[1], &wake, 1) < 0) {
    // The pipe is full: the wait wakes already.
  }
  errno = savedErrno;
}

}  // namespace

void catchTerminalSignals() {
  if (gCaught) return;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) gWakePipe = {-1, -1};
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &gEarlierActions[i]);
  gCaught = true;
}

void releaseTerminalSignals() {
  if (!gCaught) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gEarlierActions[i], nullptr);
  gCaught = false;
}

int endSignal() { return gEndSignal; }

bool takeResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

int signalWakeDescriptor() { return gWakePipe[0]; }

void drainSignalWake() {
  char buffer[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace tablorix
