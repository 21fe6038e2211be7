// The program headless on the largest database: opening it, a find whose prefilter passes every
// entry and that matches none, a find next over the same, and editing keystrokes. Each figure
// is the time from one key wait to the next, so that only the program's own work counts.
#include <benchmark/benchmark.h>

#include "largest_database.h"

namespace tablorix::bench {
namespace {

constexpr const char* kNotFound = "Search field not found";

// Header, index and the first record on the cell screen, up to the wait for the first key.
void openLargestDatabase(benchmark::State& state) {
  HeadlessRun r;
  for (auto _ : state) {
    r.run({});
    state.SetIterationTime(r.secondsToFirstWait());
  }
  if (r.h.row(1).find("Record #") == std::string::npos) state.SkipWithError("the first record is not on screen");
}
BENCHMARK(openLargestDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);

// Waits: the record, the form, a, b, z, then Enter scans all 3999 entries and asks for the
// key that answers the not-found message.
void findPassingEveryEntry(benchmark::State& state) {
  HeadlessRun r;
  for (auto _ : state) {
    r.run({"Alt-F", "abz", "Enter"});
    state.SetIterationTime(r.secondsBetweenWaits(4, 5));
  }
  if (r.h.row(2).find(kNotFound) == std::string::npos) state.SkipWithError("the find did not scan to the end");
}
BENCHMARK(findPassingEveryEntry)->UseManualTime()->Unit(benchmark::kMillisecond);

// As above, then a key for the message, the record again, and Alt-N scans once more.
void findNextPassingEveryEntry(benchmark::State& state) {
  HeadlessRun r;
  for (auto _ : state) {
    r.run({"Alt-F", "abz", "Enter", "x", "Alt-N"});
    state.SetIterationTime(r.secondsBetweenWaits(6, 7));
  }
  if (r.h.row(2).find(kNotFound) == std::string::npos) state.SkipWithError("find next did not scan to the end");
}
BENCHMARK(findNextPassingEveryEntry)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr size_t kEditingKeys = 10000;

// Typing in both modes, deletions and cursor and word moves over the fields of the record on
// screen; none of them leaves the record.
std::vector<std::string> editingKeys() {
  const std::vector<std::string> pattern{"q", "w", "e", "Right", "Right", "Left", "Ins", "r", "t", "y",
                                         "Backspace", "Del", "Ins", "End", "Home", "Down", "u", "Up",
                                         "Ctrl-Right", "Ctrl-Left"};
  std::vector<std::string> keys;
  while (keys.size() < kEditingKeys) keys.push_back(pattern[keys.size() % pattern.size()]);
  return keys;
}

void editingKeystrokes(benchmark::State& state) {
  HeadlessRun r;
  const std::vector<std::string> keys = editingKeys();
  for (auto _ : state) {
    r.run(keys);
    if (r.console.waits.size() != kEditingKeys + 1) {
      state.SkipWithError("a key left the record");
      break;
    }
    state.SetIterationTime(r.secondsBetweenWaits(0, kEditingKeys));
  }
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(kEditingKeys),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(editingKeystrokes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tablorix::bench
