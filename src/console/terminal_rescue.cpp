#include "console/terminal_rescue.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

namespace tablorix {

namespace {

// The bytes are a few dozen (colours, cursor, paste and meta modes, the alternate screen); a
// terminfo entry whose strings run longer gets none, since a sequence cut short could do more
// harm.
constexpr std::size_t kMostBytes = 1024;

struct RescueBytes {
  std::array<char, kMostBytes> data{};
  std::size_t size = 0;
};

// Two stores: new bytes are made in the one a handler does not read, then taken into use in
// one step. Lock-free atomics are safe to read in a handler.
std::array<RescueBytes, 2> gBytes{};
std::atomic<int> gBytesInUse{0};
std::atomic<bool> gHeld{false};
int gModesDescriptor = -1;
int gOutputDescriptor = -1;
termios gModes{};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A terminal that takes nothing for a second is given up on: the modes matter more.
constexpr int kWaitsForRoom = 10;
constexpr int kWaitMs = 100;

void writeAll(int fd, const char* data, std::size_t size) {
  int waits = 0;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN && waits++ < kWaitsForRoom) {
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, kWaitMs);
    } else if (n >= 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

void holdForRescue(int modesDescriptor, const termios& modes, int outputDescriptor) {
  gHeld = false;
  gModesDescriptor = modesDescriptor;
  gModes = modes;
  gOutputDescriptor = outputDescriptor;
  gHeld = true;
}

void setRescueBytes(std::string_view bytes) {
  const int next = 1 - gBytesInUse.load();
  RescueBytes& store = gBytes[static_cast<std::size_t>(next)];
  store.size = bytes.size() <= kMostBytes ? bytes.size() : 0;
  std::copy_n(bytes.data(), store.size, store.data.data());
  gBytesInUse = next;
}

void releaseRescue() { gHeld = false; }

void rescueTerminal() {
  if (!gHeld.exchange(false)) return;
  const int savedErrno = errno;
  const RescueBytes& bytes = gBytes[static_cast<std::size_t>(gBytesInUse.load())];
  writeAll(gOutputDescriptor, bytes.data.data(), bytes.size);
  // At once: what was written has passed the terminal's output processing already.
  tcsetattr(gModesDescriptor, TCSANOW, &gModes);
  errno = savedErrno;
}

}  // namespace tablorix
