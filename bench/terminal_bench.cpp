// The built program in a pseudo-terminal of 80 x 25 on the largest database: the time to its
// first screen beside a bare C program that writes one screen (directly, and through curses),
// the bytes the terminal backend sends for the first screen, a typed character, a cursor move
// and PgDn to the next record, and the peak resident memory.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>

#include "largest_database.h"

namespace tablorix::bench {
namespace {

using Clock = std::chrono::steady_clock;

const std::string& databaseDirectory() {
  static const testing::TempDir dir;
  static const bool written = (writeLargestDatabase(dir.path.string()), true);
  (void)written;
  return dir.path.native();
}

struct PtyProgram {
  pid_t pid = -1;
  int fd = -1;  // the terminal's side of the pseudo-terminal
  Clock::time_point started;
};

PtyProgram startInPty(const char* program) {
  const std::string& directory = databaseDirectory();  // written before the clock starts
  PtyProgram p;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  p.started = Clock::now();
  p.pid = forkpty(&p.fd, nullptr, nullptr, &size);
  if (p.pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    execl(program, program, kName, static_cast<char*>(nullptr));
    _exit(127);
  }
  return p;
}

struct Output {
  size_t bytes = 0;
  Clock::time_point last;  // when the last byte came
};

// What the program writes until it has been quiet for a while, or has ended.
Output readUntilQuiet(const PtyProgram& p, int quietMs) {
  Output out;
  out.last = Clock::now();
  char buffer[65536];
  for (;;) {
    pollfd fd{p.fd, POLLIN, 0};
    const int ready = poll(&fd, 1, quietMs);
    if (ready == 0) return out;
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t n = ready < 0 ? -1 : read(p.fd, buffer, sizeof buffer);
    if (n <= 0) return out;  // EIO once the program has ended
    out.bytes += static_cast<size_t>(n);
    out.last = Clock::now();
  }
}

// The bytes of one keystroke and the program's answer to it.
Output answerTo(const PtyProgram& p, std::string_view key) {
  if (write(p.fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) return {};
  return readUntilQuiet(p, 150);
}

// The peak resident memory of a running program, in kilobytes. The program's own: the rusage of
// a child also counts what the forked benchmark had resident before the exec.
double peakResidentKilobytes(const PtyProgram& p) {
  std::ifstream status("/proc/" + std::to_string(p.pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  return 0;
}

// Ends the program through the menu, Esc then E, apart so that Esc is not taken for the start
// of a sequence.
void endProgram(const PtyProgram& p) {
  answerTo(p, "\033");
  answerTo(p, "e");
  int status = 0;
  waitpid(p.pid, &status, 0);
  close(p.fd);
}

// Ends a program for comparison, which waits for a key after its screen as the program does: a
// line end ends its read, in line mode as in raw.
void endComparison(const PtyProgram& p) {
  answerTo(p, "\r");
  int status = 0;
  waitpid(p.pid, &status, 0);
  close(p.fd);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sums over the iterations, shown as averages.
void addUp(benchmark::State& state, const char* name, double value) {
  benchmark::Counter& c = state.counters[name];
  c.value += value;
  c.flags = benchmark::Counter::kAvgIterations;
}

// From the start of the process to the last byte of the screen with the first record: the
// program's, and those of the programs it is compared with.
void firstScreen(benchmark::State& state, const char* program, void (*end)(const PtyProgram&)) {
  for (auto _ : state) {
    const PtyProgram p = startInPty(program);
    const Output screen = readUntilQuiet(p, 300);
    state.SetIterationTime(seconds(screen.last - p.started));
    state.PauseTiming();
    addUp(state, "bytes", static_cast<double>(screen.bytes));
    addUp(state, "peak_rss_kB", peakResidentKilobytes(p));
    end(p);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(firstScreen, program, TABLORIX_PROGRAM, endProgram)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstScreen, bareProgram, BARE_SCREEN_PROGRAM, endComparison)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstScreen, cursesProgram, CURSES_SCREEN_PROGRAM, endComparison)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The cells that PgDn from record 1 to record 2 changes, counted on the headless screen.
int cellsChangedByPgDn() {
  HeadlessRun r;
  r.console.keepScreens = true;
  r.run({"x", "Right", "PgDn"});
  const TextScreen& before = r.console.shownAtKeyWait.at(2);
  const TextScreen& after = r.console.shownAtKeyWait.at(3);
  int changed = 0;
  for (size_t i = 0; i < before.cells.size(); ++i) changed += before.cells[i] == after.cells[i] ? 0 : 1;
  return changed;
}

// x typed into record 1, Right, PgDn (which writes record 1 back); the time is PgDn's, from the
// key to the last byte of record 2, the write-back with its sync included.
void terminalKeystrokeBytes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    writeLargestDatabase(databaseDirectory());  // as it was before the last iteration wrote record 1
    state.ResumeTiming();
    const PtyProgram p = startInPty(TABLORIX_PROGRAM);
    readUntilQuiet(p, 300);
    const Output typed = answerTo(p, "x");
    const Output moved = answerTo(p, "\033[C");
    const Clock::time_point pressed = Clock::now();
    const Output pgDn = answerTo(p, "\033[6~");
    state.SetIterationTime(seconds(pgDn.last - pressed));
    state.PauseTiming();
    addUp(state, "typed_char_bytes", static_cast<double>(typed.bytes));
    addUp(state, "cursor_move_bytes", static_cast<double>(moved.bytes));
    addUp(state, "pgdn_bytes", static_cast<double>(pgDn.bytes));
    addUp(state, "peak_rss_kB", peakResidentKilobytes(p));
    endProgram(p);
    state.ResumeTiming();
  }
  state.counters["pgdn_changed_cells"] = cellsChangedByPgDn();
}
BENCHMARK(terminalKeystrokeBytes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tablorix::bench
