#include "dbfiles/lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tablorix {

namespace {

std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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

}  // namespace

// A line is "N: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END", the device's numbers in
// hexadecimal; a process waiting for the lock has "->" after the "N:".
std::vector<pid_t> lockingProcesses(const std::string& locks, dev_t device, ino_t inode) {
  std::vector<pid_t> pids;
  std::istringstream lines(locks);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(words >> number >> kind) || kind == "->") continue;
    if (!(words >> mode >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    char end = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu%c", &major, &minor, &node, &end) != 3) continue;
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
