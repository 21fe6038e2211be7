#pragma once
// File calls that crash at one call of those that change what is on disk, counted together
// from 1 (opens that create, writes, truncations, changes of mode and owner, syncs, renames, links and
// unlinks), either before the call or just after it.
#include <fcntl.h>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {

struct StepCrash final : FileCalls {
  int crashAt = 0;           // 0: none
  bool afterTheCall = false;
  int calls = 0;             // made so far

  template <typename Call>
  auto step(Call call) {
    const bool crash = ++calls == crashAt;
    if (crash && !afterTheCall) throw SimulatedCrash{};
    const auto result = call();
    if (crash) throw SimulatedCrash{};
    return result;
  }
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_CREAT) == 0) return FileCalls::open(path, flags, mode);
    return step([&] { return FileCalls::open(path, flags, mode); });
  }
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return step([&] { return FileCalls::pwrite(fd, data, size, offset); });
  }
  int ftruncate(int fd, off_t length) override {
    return step([&] { return FileCalls::ftruncate(fd, length); });
  }
  int fchmod(int fd, mode_t mode) override {
    return step([&] { return FileCalls::fchmod(fd, mode); });
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return step([&] { return FileCalls::fchown(fd, owner, group); });
  }
  int fdatasync(int fd) override {
    return step([&] { return FileCalls::fdatasync(fd); });
  }
  int rename(const char* from, const char* to) override {
    return step([&] { return FileCalls::rename(from, to); });
  }
  int link(const char* existing, const char* name) override {
    return step([&] { return FileCalls::link(existing, name); });
  }
  int unlink(const char* name) override {
    return step([&] { return FileCalls::unlink(name); });
  }
};

}  // namespace tablorix::testing
