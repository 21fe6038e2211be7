#pragma once
// What the unit tests of the database files share: a directory of database files, system calls
// that fail as planned, a load that records its steps, and the ways a test reads a failure.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "dbfiles/database_open.h"
#include "dbfiles/change_record.h"
#include "dbfiles/database_create.h"
#include "dbfiles/index_repair.h"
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
  // The names the directory holds, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  // The database SALES of this directory, by its full path.
  std::string sales() const { return path("SALES"); }
};

// The code and site of the failure f ended in; {0, no site} when it did not fail.
inline std::pair<int, FailureSite> failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& x) {
    return {x.code, x.location};
  }
  return {0, FailureSite{}};
}
// What failureOf gives for a failure with the code at the site.
inline std::pair<int, FailureSite> failedAt(int code, FailureSite site) { return {code, site}; }

// What a planned crash throws: nothing after the write runs, not even the clean-up of a
// failing write.
struct SimulatedCrash {};

// Makes one write or sync of a file misbehave, to check what a failing disk, or a crash
// part-way through, leaves behind; or one of the other calls fail. Counts the calls.
struct FaultPlan final : FileCalls {
  // The calls besides writes and syncs: those that change or read a file, then those that look
  // at files and names.
  enum class Call {
    None, Open, Pread, Ftruncate, Fchmod, Fchown, Flock, SyncFileRange, Rename, Link, Unlink, Fallocate,
    Close, Read, Stat, Lstat, Fstat, Fcntl, Mmap, Opendir, Readdir, Count
  };
  static constexpr Call kFirstLook = Call::Close;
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
  Call failing = Call::None;         // a call of another kind that fails with error: the
  int failingAt = 1;                 // failingAt-th of its kind (counted from 1)
  std::array<int, static_cast<size_t>(Call::Count)> made{};  // the calls of each kind so far

  FaultPlan() = default;
  FaultPlan(int w, long bytes, Outcome o = Outcome::Fails, int s = 0, int e = EIO)
      : write(w), writtenBytes(bytes), outcome(o), sync(s), error(e) {}
  // A plan that makes the at-th call of the kind fail with error e.
  static FaultPlan failingCall(Call c, int at, int e) {
    FaultPlan p;
    p.failing = c;
    p.failingAt = at;
    p.error = e;
    return p;
  }
  int madeOf(Call c) const { return made[static_cast<size_t>(c)]; }

  // Counts the call; whether it is the one to fail, with errno set.
  bool fails(Call c) {
    if (++made[static_cast<size_t>(c)] != failingAt || c != failing) return false;
    errno = error;
    return true;
  }
  int open(const char* path, int flags, mode_t mode) override {
    return fails(Call::Open) ? -1 : FileCalls::open(path, flags, mode);
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    return fails(Call::Pread) ? -1 : FileCalls::pread(fd, data, size, offset);
  }
  int ftruncate(int fd, off_t length) override {
    return fails(Call::Ftruncate) ? -1 : FileCalls::ftruncate(fd, length);
  }
  int fchmod(int fd, mode_t mode) override { return fails(Call::Fchmod) ? -1 : FileCalls::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return fails(Call::Fchown) ? -1 : FileCalls::fchown(fd, owner, group);
  }
  int flock(int fd, int operation) override { return fails(Call::Flock) ? -1 : FileCalls::flock(fd, operation); }
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override {
    return fails(Call::SyncFileRange) ? -1 : FileCalls::syncFileRange(fd, offset, count, flags);
  }
  int rename(const char* from, const char* to) override {
    return fails(Call::Rename) ? -1 : FileCalls::rename(from, to);
  }
  int link(const char* existing, const char* name) override {
    return fails(Call::Link) ? -1 : FileCalls::link(existing, name);
  }
  int unlink(const char* name) override { return fails(Call::Unlink) ? -1 : FileCalls::unlink(name); }
  int fallocate(int fd, off_t offset, off_t length) override {
    return fails(Call::Fallocate) ? -1 : FileCalls::fallocate(fd, offset, length);
  }
  int close(int fd) override {
    if (!fails(Call::Close)) return FileCalls::close(fd);
    FileCalls::close(fd);  // as Linux does: the descriptor is gone, whatever the error
    errno = error;
    return -1;
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    return fails(Call::Read) ? -1 : FileCalls::read(fd, data, size);
  }
  int stat(const char* path, struct stat* out) override { return fails(Call::Stat) ? -1 : FileCalls::stat(path, out); }
  int lstat(const char* path, struct stat* out) override {
    return fails(Call::Lstat) ? -1 : FileCalls::lstat(path, out);
  }
  int fstat(int fd, struct stat* out) override { return fails(Call::Fstat) ? -1 : FileCalls::fstat(fd, out); }
  int fcntl(int fd, int command, int argument) override {
    return fails(Call::Fcntl) ? -1 : FileCalls::fcntl(fd, command, argument);
  }
  void* mmap(std::size_t length, int fd) override {
    return fails(Call::Mmap) ? MAP_FAILED : FileCalls::mmap(length, fd);
  }
  DIR* opendir(const char* path) override { return fails(Call::Opendir) ? nullptr : FileCalls::opendir(path); }
  dirent* readdir(DIR* directory) override {
    return fails(Call::Readdir) ? nullptr : FileCalls::readdir(directory);
  }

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

// The calls of another, on a file system without hard links: every link fails with EXDEV.
struct NoHardLinks final : FileCalls {
  FileCalls& calls;
  explicit NoHardLinks(FileCalls& other) : calls(other) {}
  int open(const char* path, int flags, mode_t mode) override { return calls.open(path, flags, mode); }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override { return calls.pread(fd, data, size, offset); }
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return calls.pwrite(fd, data, size, offset);
  }
  int ftruncate(int fd, off_t length) override { return calls.ftruncate(fd, length); }
  int fchmod(int fd, mode_t mode) override { return calls.fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return calls.fchown(fd, owner, group); }
  int flock(int fd, int operation) override { return calls.flock(fd, operation); }
  int fdatasync(int fd) override { return calls.fdatasync(fd); }
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override {
    return calls.syncFileRange(fd, offset, count, flags);
  }
  int rename(const char* from, const char* to) override { return calls.rename(from, to); }
  int link(const char*, const char*) override {
    errno = EXDEV;
    return -1;
  }
  int unlink(const char* name) override { return calls.unlink(name); }
};

// Leaves out a test that gives files other owners or acts as another user, which only root may.
#define SKIP_UNLESS_ROOT()                                                                \
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files other owners and to act " \
                                      "as another user"

// A plan for every call that the run a counter counted made: each call of each kind besides
// writes and syncs failing with EIO in turn, then each write (after so many bytes) and each sync
// failing with each of the errors. Each with what it makes fail.
struct NamedPlan {
  std::string what;
  FaultPlan plan;
};
// The looks at files and names (Close on) fail too where asked.
enum class Looks { Kept, Failing };
inline std::vector<NamedPlan> everyFailingCall(const FaultPlan& counter, std::initializer_list<int> errors,
                                               std::initializer_list<long> bytes = {0}, Looks looks = Looks::Kept) {
  std::vector<NamedPlan> plans;
  const auto last = looks == Looks::Failing ? FaultPlan::Call::Count : FaultPlan::kFirstLook;
  for (int kind = 1; kind < static_cast<int>(last); ++kind) {
    const auto call = static_cast<FaultPlan::Call>(kind);
    for (int at = 1; at <= counter.madeOf(call); ++at)
      plans.push_back({"call " + std::to_string(kind) + " number " + std::to_string(at),
                       FaultPlan::failingCall(call, at, EIO)});
  }
  for (const int error : errors) {
    const std::string with = error == ENOSPC ? ", the disk full" : ", EIO";
    for (int w = 1; w <= counter.writes; ++w)
      for (const long b : bytes)
        plans.push_back({"write " + std::to_string(w) + " after " + std::to_string(b) + " bytes" + with,
                         FaultPlan{w, b, FaultPlan::Outcome::Fails, 0, error}});
    for (int s = 1; s <= counter.syncs; ++s)
      plans.push_back({"sync " + std::to_string(s) + with, FaultPlan{0, 0, FaultPlan::Outcome::Fails, s, error}});
  }
  return plans;
}

// A call that a plan makes fail, and the failure that is to follow.
struct FailingCall {
  const char* what;
  FaultPlan plan;
  std::pair<int, FailureSite> failure;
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

// A committed journal of a rewrite of the index alone, as the editor writes it.
inline std::string committedJournal(const std::string& entries) {
  ChangeRecord r;
  r.index = ChangeRecord::Index::Entries;
  r.entries = entries;
  return committedText(r);
}

// What the next writer to open the database settles, and says; the lock given up again.
inline Settled settleAsTheNextWriter(const std::string& name) {
  Database db;
  Settled settled;
  openDatabaseFiles(db, name, OpenOptions{systemFileCalls()}, settled);
  return settled;
}

// Repair, pack and --create as the tests of what they make run them: what their open settles
// is left to the tests of the settle and of the commands that tell it.
inline RebuildResult repairDatabase(const std::string& name, FileCalls& calls) {
  Settled settled;
  return tablorix::repairDatabase(name, calls, settled);
}
inline RebuildResult packDatabase(const std::string& name, FileCalls& calls) {
  Settled settled;
  return tablorix::packDatabase(name, calls, settled);
}
inline CreateResult createDatabase(const std::string& name, const std::vector<NewField>& fields, const CodePage& cp,
                                   FileCalls& calls, IndexLayout layout = IndexLayout::Decimal) {
  Settled settled;
  return tablorix::createDatabase(name, fields, cp, calls, settled, layout);
}

// A database loaded as the program loads it, with its steps.
struct LoadedDatabase {
  Database db;
  RecordedSteps steps;
  LoadRefusal refusal = LoadRefusal::None;
  Settled settled;
};
inline void load(LoadedDatabase& l, const std::string& name, OpenOptions options = OpenOptions{systemFileCalls()}) {
  l.steps = RecordedSteps{};
  l.refusal = loadDatabase(l.db, name, options, l.steps, l.settled);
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

namespace tablorix {

// How a test's message shows a failure site: by the location the error report prints.
inline void PrintTo(const FailureSite& s, std::ostream* os) { *os << "site " << s.location; }

}  // namespace tablorix
