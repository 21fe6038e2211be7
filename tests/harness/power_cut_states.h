#pragma once
// The files a power cut leaves at each point of a run, for the tests that weigh a run against
// every cut (the writers, the settle of what a run cut short left).
#include <algorithm>
#include <filesystem>
#include <vector>

#include "harness/power_cut.h"

namespace tablorix::testing {

// The files a power cut leaves at each point of a run through calls, each different one once:
// both kinds of cut, before the first call, at each call, and after the run.
struct Cuts {
  std::vector<DirectoryFiles> states;
  DirectoryFiles afterTheRun[3];
  int points = 0;
  std::vector<FileEvent> events;
  int status = -1;
};
template <typename Run>
Cuts cutsOf(const std::filesystem::path& dir, Run run, int leftOutSync = 0) {
  Cuts c;
  PowerCut model(dir);
  model.leftOut = leftOutSync;
  const auto note = [&] {
    const auto add = [&](DirectoryFiles f) {
      if (std::find(c.states.begin(), c.states.end(), f) == c.states.end()) c.states.push_back(std::move(f));
    };
    add(model.afterCut(PowerCutKind::NamesKept));
    for (const PowerCutKind k : {PowerCutKind::WritesLost, PowerCutKind::WritesKept}) {
      add(model.afterCut(k));
      for (size_t lost = 0; lost < model.unsyncedChanges(); ++lost) add(model.afterCutKeeping(k, lost));
    }
    for (DirectoryFiles& torn : model.afterTornWrites()) add(std::move(torn));
  };
  note();
  model.atEachPoint = [&](int) { note(); };
  c.status = run(model);
  model.atEachPoint = nullptr;
  c.afterTheRun[0] = model.afterCut(PowerCutKind::WritesLost);
  c.afterTheRun[1] = model.afterCut(PowerCutKind::WritesKept);
  c.afterTheRun[2] = model.afterCut(PowerCutKind::NamesKept);
  note();
  c.points = model.points() + 2;  // before the first call and after the run as well
  c.events = model.events();
  return c;
}

}  // namespace tablorix::testing
