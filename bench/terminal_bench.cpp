// The program (the installed one under `make bench`) in a pseudo-terminal of 80 x 25 on the
// largest database: the time to its first screen beside a bare C program that writes one screen
// (directly, and through curses) and, when named, the program on the shared C++ runtime,
// measured in the same rounds; the bytes the terminal backend sends for the first screen, a
// typed character, a cursor move and PgDn to the next record, PgDn's against a floor that no
// output can go under, and the peak resident memory.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "console/terminal_capabilities.h"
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

// The value a fraction q of the way through the values in order: 0.5 the median, 0.25 and 0.75
// the bounds of the middle half.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// The program and the programs it is compared with, each as the first screen's measure needs it;
// the bare C program first, the one the others are divided by. The program on the shared C++
// runtime is there when the build names one.
struct Contender {
  std::string name;
  const char* path;
  void (*end)(const PtyProgram&);
};

std::vector<Contender> contenders() {
  std::vector<Contender> all{{"bare", BARE_SCREEN_PROGRAM, endComparison},
                             {"program", TABLORIX_PROGRAM, endProgram},
                             {"curses", CURSES_SCREEN_PROGRAM, endComparison}};
  if (*SHARED_RUNTIME_PROGRAM != '\0') all.push_back({"shared_runtime", SHARED_RUNTIME_PROGRAM, endProgram});
  return all;
}
constexpr int kRounds = 31;

// From the start of the process to the last byte of the screen with the first record, for every
// contender one after the other in each round, the order rotated from round to round so that
// none always comes first; the ratios to the bare program are taken per round, so that the
// machine's speed of the moment cancels out. Reported: the medians of the times and of the
// peak resident memory, the largest peak of any round, and the ratios' median, the bounds of
// their middle half (a round that another process interrupts moves only the range) and range.
void firstScreen(benchmark::State& state) {
  const std::vector<Contender> all = contenders();
  const std::size_t n = all.size();
  std::vector<std::vector<double>> times(n), ratios(n), peaks(n);
  std::vector<double> bytes(n);
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<double> t(n);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (static_cast<std::size_t>(round) + k) % n;
        const PtyProgram p = startInPty(all[i].path);
        const Output screen = readUntilQuiet(p, 200);
        t[i] = seconds(screen.last - p.started);
        bytes[i] = static_cast<double>(screen.bytes);
        peaks[i].push_back(peakResidentKilobytes(p));
        all[i].end(p);
        times[i].push_back(t[i]);
      }
      for (std::size_t i = 1; i < n; ++i) ratios[i].push_back(t[i] / t[0]);
    }
    state.SetIterationTime(median(times[1]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = all[i].name;
    state.counters[name + "_ms"] = median(times[i]) * 1000;
    state.counters[name + "_bytes"] = bytes[i];
    state.counters[name + "_peak_rss_kB"] = median(peaks[i]);
    state.counters[name + "_peak_rss_max_kB"] = *std::max_element(peaks[i].begin(), peaks[i].end());
    if (i == 0) continue;
    state.counters[name + "_ratio"] = median(ratios[i]);
    state.counters[name + "_ratio_q1"] = quantile(ratios[i], 0.25);
    state.counters[name + "_ratio_q3"] = quantile(ratios[i], 0.75);
    state.counters[name + "_ratio_min"] = *std::min_element(ratios[i].begin(), ratios[i].end());
    state.counters[name + "_ratio_max"] = *std::max_element(ratios[i].begin(), ratios[i].end());
  }
}
BENCHMARK(firstScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// What PgDn from record 1 to record 2 changes, counted on the headless screen, and a floor under
// the bytes any output needs for it: each changed cell's glyph, and before each run of changed
// cells the shortest way there that xterm's capabilities offer (an absolute move, moves along
// the row, carriage return and line feeds, or the unchanged characters on the way written
// again), colours left out.
struct ChangedCells {
  int cells = 0;
  int runs = 0;
  std::size_t floorBytes = 0;
};

std::size_t glyphBytes(std::uint8_t c) {
  const char32_t u = glyphOf(defaultCodePage(), c);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

ChangedCells changedByPgDn() {
  HeadlessRun r;
  r.console.keepScreens = true;
  r.run({"x", "Right", "PgDn"});
  const TextScreen& before = r.console.shownAtKeyWait.at(2);
  const TextScreen& after = r.console.shownAtKeyWait.at(3);
  const TerminalCapabilities caps = readCapabilities("xterm-256color").value();
  // The shortest move along a row, from column `from` to `to` (1-based).
  const auto along = [&](int row, int from, int to) {
    if (from == to) return std::size_t{0};
    std::size_t best = withParameters(caps.columnAddress, to - 1).size();
    if (to > from) {
      best = std::min(best, withParameters(caps.cursorForward, to - from).size());
      std::size_t again = 0;
      for (int c = from; c < to; ++c) again += glyphBytes(cellAt(after, row, c).character);
      best = std::min(best, again);
    } else {
      best = std::min(best, withParameters(caps.cursorBack, from - to).size());
    }
    return best;
  };
  ChangedCells changed;
  int row = 0, column = 0;  // where the last run left the cursor
  for (int rw = 1; rw <= kScreenRows; ++rw) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (cellAt(before, rw, c) == cellAt(after, rw, c)) continue;
      if (rw != row || c != column) {
        ++changed.runs;
        std::size_t move = withParameters(caps.cursorAddress, rw - 1, c - 1).size();
        if (row == rw) move = std::min(move, along(rw, column, c));
        if (row > 0 && rw > row) {
          const std::size_t down = static_cast<std::size_t>(rw - row) * caps.cursorDown.size();
          move = std::min({move, down + along(rw, std::min(column, kScreenColumns), c),
                           caps.carriageReturn.size() + down + along(rw, 1, c)});
        }
        changed.floorBytes += move;
      }
      ++changed.cells;
      changed.floorBytes += glyphBytes(cellAt(after, rw, c).character);
      row = rw;
      column = c + 1;
    }
  }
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
  const ChangedCells changed = changedByPgDn();
  state.counters["pgdn_changed_cells"] = changed.cells;
  state.counters["pgdn_changed_runs"] = changed.runs;
  state.counters["pgdn_floor_bytes"] = static_cast<double>(changed.floorBytes);
  state.counters["pgdn_over_floor_pct"] =
      (state.counters["pgdn_bytes"].value / static_cast<double>(state.iterations()) / static_cast<double>(changed.floorBytes) - 1) * 100;
}
BENCHMARK(terminalKeystrokeBytes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tablorix::bench
