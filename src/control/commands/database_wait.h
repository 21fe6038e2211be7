#pragma once
// Waiting for a database that another program holds (--wait): the command is tried again after
// a pause, until it runs or the seconds given have passed.
#include <chrono>

#include "control/common_options.h"

namespace tablorix {

class DatabaseWait {
 public:
  // From now on, for as long as given.
  explicit DatabaseWait(const WaitGiven& given);
  // Pauses before the next try and says true; false, at once, when no more time is left.
  bool pauseAndGoOn();

 private:
  bool waits_;
  bool endless_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace tablorix
