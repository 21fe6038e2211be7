#include "console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "console/terminal_rescue.h"

namespace tablorix {

namespace {

// A signal handler can reach nothing but state of the process's own, outside any run: these,
// and what the rescue of the terminal keeps.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gStopAsked = 0;
volatile std::sig_atomic_t gContinued = 0;
std::array<int, 2> gWakePipe = {-1, -1};  // the self-pipe: read end, write end

// The raw terminal types Ctrl-C, Ctrl-\ and Ctrl-Z as characters, so these come only from kill.
// The first four end the program like SIGTERM whatever their action was; the others where they
// would have ended it. A fault is not noted: going on would meet it again, so it ends the
// program at once.
constexpr std::array<int, 4> kAlwaysEnding = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr std::array<int, 10> kAlsoEnding = {SIGUSR1, SIGUSR2,  SIGALRM, SIGPIPE, SIGVTALRM,
                                             SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr std::array<int, 2> kTerminalEvents = {SIGWINCH, SIGCONT};
constexpr std::array<int, 7> kFaults = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// A stack overflow faults with no stack left for the handler: it runs on one of its own, unless
// the process has one already (a sanitizer's).
constexpr std::size_t kFaultStackSize = 64 * 1024;
alignas(16) std::array<char, kFaultStackSize> gFaultStack{};

std::array<struct sigaction, NSIG> gEarlierActions{};
std::array<bool, NSIG> gHandled{};
bool gCaught = false;

void noteSignal(int signal) {
  const int savedErrno = errno;
  if (signal == SIGWINCH) {
    gResized = 1;
  } else if (signal == SIGTSTP) {
    gStopAsked = 1;
  } else if (signal == SIGCONT) {
    gContinued = 1;
  } else if (gEndSignal == 0) {
    gEndSignal = signal;
  }
  const char wake = 0;
  if (write(gWakePipe[1], &wake, 1) < 0) {
    // The pipe is full: the wait wakes already.
  }
  errno = savedErrno;
}

// The own action is back already (SA_RESETHAND); the signal, blocked while this runs, comes again
// on the way out. A fault the code caused comes again anyway, when its instruction runs again.
void endOnFault(int signal) {
  rescueTerminal();
  raise(signal);
}

struct sigaction noting() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

struct sigaction endingOnFault() {
  struct sigaction action {};
  action.sa_handler = endOnFault;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  return action;
}

void provideFaultStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own{};
  own.ss_sp = gFaultStack.data();
  own.ss_size = gFaultStack.size();
  sigaltstack(&own, nullptr);
}

void handle(int signal, bool unlessIgnored, const struct sigaction& action = noting()) {
  struct sigaction& earlier = gEarlierActions[static_cast<std::size_t>(signal)];
  if (sigaction(signal, &action, &earlier) != 0) return;
  if (unlessIgnored && earlier.sa_handler == SIG_IGN) {
    sigaction(signal, &earlier, nullptr);
    return;
  }
  gHandled[static_cast<std::size_t>(signal)] = true;
}

}  // namespace

void catchTerminalSignals() {
  if (gCaught) return;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) gWakePipe = {-1, -1};
  // A stop or a return noted before belongs to an earlier hold of the terminal.
  gStopAsked = 0;
  gContinued = 0;
  for (const int s : kAlwaysEnding) handle(s, false);
  for (const int s : kTerminalEvents) handle(s, false);
  handle(SIGTSTP, true);  // a shell without job control may have it ignored: then it stays so
  for (const int s : kAlsoEnding) handle(s, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle(s, true);
  provideFaultStack();
  for (const int s : kFaults) handle(s, false, endingOnFault());
  gCaught = true;
}

void releaseTerminalSignals() {
  if (!gCaught) return;
  for (std::size_t s = 0; s < gHandled.size(); ++s) {
    if (!gHandled[s]) continue;
    sigaction(static_cast<int>(s), &gEarlierActions[s], nullptr);
    gHandled[s] = false;
  }
  gCaught = false;
}

int endSignal() { return gEndSignal; }

namespace {
bool take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

bool takeResize() { return take(gResized); }
bool takeStop() { return take(gStopAsked); }
bool takeContinue() { return take(gContinued); }

void stopAsAsked() {
  struct sigaction own {};
  own.sa_handler = SIG_DFL;
  sigemptyset(&own.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &own, &ours);
  raise(SIGTSTP);  // in an orphaned process group the kernel drops it, and the program goes on
  sigaction(SIGTSTP, &ours, nullptr);
}

int signalWakeDescriptor() { return gWakePipe[0]; }

void drainSignalWake() {
  char buffer[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace tablorix
