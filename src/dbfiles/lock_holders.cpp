#include "dbfiles/lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/file_descriptor.h"

namespace tablorix {

namespace {

// A file of /proc read whole with plain calls: the iostreams would bring the C++ library's
// locales into the program, half a megabyte that the first screen would carry in memory.
std::string wholeFile(const std::string& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd.isOpen()) return text;
  char block[4096];
  for (ssize_t got; (got = ::read(fd.get(), block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  return text;
}

std::vector<std::string> argumentsOf(pid_t pid) {
  const std::string line = wholeFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    const size_t end = std::min(line.find('\0', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The words of a line, as the blanks between them part them.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t at = line.find_first_not_of(" \t"); at != std::string_view::npos; at = line.find_first_not_of(" \t", at)) {
    const size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

// A line is "N: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END", the device's numbers in
// hexadecimal; a process waiting for the lock has "->" after the "N:".
std::vector<pid_t> lockingProcesses(const std::string& locks, dev_t device, ino_t inode) {
  std::vector<pid_t> pids;
  for (size_t at = 0; at < locks.size();) {
    const size_t end = std::min(locks.find('\n', at), locks.size());
    const std::vector<std::string_view> words = wordsOf(std::string_view(locks).substr(at, end - at));
    at = end + 1;
    if (words.size() < 6 || words[1] == "->") continue;
    const std::string pidWord(words[4]), file(words[5]);
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    char stray = 0;
    if (std::sscanf(pidWord.c_str(), "%ld%c", &pid, &stray) != 1) continue;
    if (std::sscanf(file.c_str(), "%x:%x:%llu%c", &major, &minor, &node, &stray) != 3) continue;
    if (makedev(major, minor) != device || node != inode || pid <= 0) continue;
    if (std::find(pids.begin(), pids.end(), static_cast<pid_t>(pid)) == pids.end()) pids.push_back(static_cast<pid_t>(pid));
  }
  return pids;
}

std::vector<LockHolder> lockHolders(const std::string& path, FileCalls& calls) {
  struct stat st {};
  if (calls.stat(path.c_str(), &st) != 0) return {};
  std::vector<LockHolder> holders;
  for (const pid_t pid : lockingProcesses(wholeFile("/proc/locks"), st.st_dev, st.st_ino))
    holders.push_back({pid, argumentsOf(pid)});
  return holders;
}

}  // namespace tablorix
