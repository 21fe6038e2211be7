#pragma once
// What the unit tests of the database files share: a directory of database files, system calls
// that fail as planned, a load that records its steps, and the ways a test reads a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_calls.h"
#include "harness/fixtures.h"

namespace tablorix::testing {

// A temporary directory and its files, named as the program names them.
struct FileDir {
  TempDir dir;
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir.path / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir.path / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.path / name); }
  // The database SALES of this directory, by its full path.
  std::string sales() const { return path("SALES"); }
};

// The code and location of the failure f ended in; {0, 0} when it did not fail.
inline std::pair<int, int> failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& x) {
    return {x.code, x.location};
  }
  return {0, 0};
}

// What a planned crash throws: nothing after the write runs, not even the clean-up of a
// failing write.
struct SimulatedCrash {};

// Makes one write or sync of a file misbehave, to check what a failing disk, or a crash
// part-way through, leaves behind; counts the calls.
struct FaultPlan final : FileCalls {
  enum class Outcome { Fails, ShortCount, Crash };
  int write = 0;                     // the write call (counted from 1) that misbehaves; 0: none
  long writtenBytes = 0;             // of that call, the bytes that reach the file
  Outcome outcome = Outcome::Fails;  // then: fails with error, returns the short count, or crashes
  int sync = 0;                      // the sync call (counted from 1) that fails with error, or
                                     // crashes before it syncs when the outcome is Crash; 0: none
  int error = EIO;                   // errno of the failing write or sync
  int writes = 0;                    // calls made so far
  int syncs = 0;
  std::string trace;                 // the calls in their order: "w" a write, "s" a sync

  FaultPlan() = default;
  FaultPlan(int w, long bytes, Outcome o = Outcome::Fails, int s = 0, int e = EIO)
      : write(w), writtenBytes(bytes), outcome(o), sync(s), error(e) {}

  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    trace += 'w';
    if (++writes != write) return FileCalls::pwrite(fd, data, size, offset);
    const std::size_t part = std::min(size, static_cast<std::size_t>(writtenBytes));
    const ssize_t written = part > 0 ? FileCalls::pwrite(fd, data, part, offset) : 0;
    if (outcome == Outcome::Crash) throw SimulatedCrash{};
    if (outcome == Outcome::ShortCount) return written;
    errno = error;
    return -1;
  }
  int fdatasync(int fd) override {
    trace += 's';
    if (++syncs == sync) {
      if (outcome == Outcome::Crash) throw SimulatedCrash{};
      errno = error;
      return -1;
    }
    return FileCalls::fdatasync(fd);
  }
};

// The steps of a load as they were told.
struct RecordedSteps final : LoadSteps {
  bool headerWasRead = false;
  int fieldCount = -1;
  int recordLength = -1;
  int entryLength = -1;
  bool indexLoadingTold = false;
  bool indexWasRead = false;
  std::vector<int> progress;  // every count told

  void headerRead(const FieldTable& fields, int length) override {
    headerWasRead = true;
    fieldCount = fields.count;
    recordLength = fields.recordLength;
    entryLength = length;
  }
  void indexLoading() override { indexLoadingTold = true; }
  void entriesRead(int count) override { progress.push_back(count); }
  void indexRead() override { indexWasRead = true; }
  int lastCount() const { return progress.empty() ? -1 : progress.back(); }
};

// A database loaded as the program loads it, with its steps.
struct LoadedDatabase {
  Database db;
  RecordedSteps steps;
  LoadRefusal refusal = LoadRefusal::None;
};
inline void load(LoadedDatabase& l, const std::string& name, OpenOptions options = {}) {
  l.steps = RecordedSteps{};
  l.refusal = loadDatabase(l.db, name, options, l.steps);
}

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
      {"a directory", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, failure_code::NotARegularFile},
  };
}

}  // namespace tablorix::testing
