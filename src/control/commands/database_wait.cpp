#include "control/commands/database_wait.h"

#include <algorithm>
#include <thread>

namespace tablorix {

namespace {

// Between two tries: short beside a person's wait, long beside the cost of a try.
constexpr std::chrono::milliseconds kPause{100};
// Seconds past this are no limit, and no deadline the clock cannot hold.
constexpr long kLongestWait = 1'000'000'000;

}  // namespace

DatabaseWait::DatabaseWait(const WaitGiven& given)
    : waits_(given.waits),
      endless_(given.waits && given.seconds.value_or(kLongestWait) >= kLongestWait),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(std::min(given.seconds.value_or(0), kLongestWait))) {}

bool DatabaseWait::pauseAndGoOn() {
  if (!waits_) return false;
  if (endless_) {
    std::this_thread::sleep_for(kPause);
    return true;
  }
  const auto left = deadline_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return false;
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPause, left));
  return true;
}

}  // namespace tablorix
