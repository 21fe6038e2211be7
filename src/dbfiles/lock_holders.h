#pragma once
// Who holds the lock of a file, as far as the system tells it: Linux lists the locks in
// /proc/locks, each with the process that took it, and a process's command line in
// /proc/PID/cmdline. Elsewhere, or where they cannot be read, no one is found.
#include <sys/types.h>

#include <string>
#include <vector>

#include "dbfiles/file_calls.h"

namespace tablorix {

struct LockHolder {
  pid_t pid = 0;
  std::vector<std::string> arguments;  // its command line, the program first; empty when unknown
};

// The processes that hold a lock on the file at path, each once, in the order the system lists
// them; those only waiting for one are left out.
std::vector<LockHolder> lockHolders(const std::string& path, FileCalls& calls);

// The holders the lines of /proc/locks name for the file of that device and inode (what
// lockHolders reads, taken apart).
std::vector<pid_t> lockingProcesses(const std::string& locks, dev_t device, ino_t inode);

}  // namespace tablorix
