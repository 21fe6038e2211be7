#pragma once
// The largest database the format allows, and the program run headless on it with the time of
// every key wait noted.
#include <chrono>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "harness/program_harness.h"

namespace tablorix::bench {

inline constexpr int kFields = 22;
inline constexpr int kFieldWidth = 60;
inline constexpr int kRecords = 3999;
inline const char* const kName = "BIG";

// Writes BIG.HDR, BIG.INX and BIG.DTA into a directory. Field 1 of every record begins with
// "ab" and a digit, so that a criterion "abz" passes the index prefilter everywhere and
// matches nothing; the other fields hold words that differ from record to record.
void writeLargestDatabase(const std::string& directory);

// The scripted console, noting when the program asks for each key.
struct TimedConsole final : ScriptedBackend {
  std::vector<std::chrono::steady_clock::time_point> waits;
  Key waitForKey(const TextScreen& screen) override {
    waits.push_back(std::chrono::steady_clock::now());
    return ScriptedBackend::waitForKey(screen);
  }
};

// The program over the largest database in a harness of its own, run again and again.
struct HeadlessRun {
  testing::Harness h;
  TimedConsole console;
  std::chrono::steady_clock::time_point started;
  HeadlessRun();
  // Runs `tablorix BIG` with the keys of the script until they run out.
  void run(const std::vector<std::string>& script);
  // Seconds from the start to the first key wait, and from key wait i to key wait j.
  double secondsToFirstWait() const;
  double secondsBetweenWaits(size_t i, size_t j) const;
};

}  // namespace tablorix::bench
