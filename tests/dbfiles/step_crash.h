#pragma once
// File calls that crash at one call of those that change what is on disk, counted together
// from 1 (writes, syncs, renames, links and unlinks), either before the call or just after it.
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
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return step([&] { return FileCalls::pwrite(fd, data, size, offset); });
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
