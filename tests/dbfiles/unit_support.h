#pragma once
// What the unit tests of the database files share: a program on a temporary directory, and
// the two ways a load can end early.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>
#include <utility>

#include "common/failure.h"
#include "harness/fixtures.h"
#include "harness/program_harness.h"

namespace tablorix::testing {

// The database SALES in the harness's directory, named by its full path.
inline std::string salesName(const Harness& h) { return (h.dir.path / "SALES").string(); }

// The code and location of the failure f ended in; {0, 0} when it did not fail.
inline std::pair<int, int> failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& x) {
    return {x.code, x.location};
  }
  return {0, 0};
}

// Whether f ended in a refusal of the load: a message, then the shutdown.
inline bool refused(const std::function<void()>& f) {
  try {
    f();
  } catch (const Resume& r) {
    return r.step == BrowseStep::Shutdown;
  }
  return false;
}

// The header and the index loaded as the open sequence loads them; by default the harness's
// own SALES.
inline void loadSales(Harness& h, const std::string& name) {
  loadFieldTable(h.program, name);
  loadIndexTable(h.program, name);
}
inline void loadSales(Harness& h) { loadSales(h, salesName(h)); }

// A database file made unusable, and the errno that opening it then ends in.
struct SpoiledFile {
  const char* what;
  std::function<void(const std::filesystem::path&)> spoil;
  int code;
};
inline std::vector<SpoiledFile> spoiledFiles() {
  namespace fs = std::filesystem;
  return {
      {"read-only", [](const fs::path& f) { chmod(f.c_str(), 0444); }, EACCES},
      {"unreadable", [](const fs::path& f) { chmod(f.c_str(), 0200); }, EACCES},
      {"a directory", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, EISDIR},
  };
}

}  // namespace tablorix::testing
