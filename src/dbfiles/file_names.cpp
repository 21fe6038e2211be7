#include "dbfiles/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/text.h"

namespace tablorix {

namespace {

// The entry of the directory whose name equals part but for the case of its letters; of
// several, the first in byte order, so that the choice never depends on the directory's order.
std::optional<std::string> matchIgnoringCase(const std::string& directory, const std::string& part) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (equalIgnoringCase(name, part) && (!best || name < *best)) best = name;
  }
  closedir(d);
  return best;
}

std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = std::min(path.find('/', from), path.size());
    if (slash > from) parts.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  return parts;
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string resolveDatabaseFile(const std::string& path) {
  if (path.empty() || fileExists(path)) return path;
  const std::vector<std::string> parts = partsOf(path);
  std::string resolved = path.front() == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string next = joined(resolved, parts[i]);
    if (!fileExists(next)) {
      const auto match = matchIgnoringCase(resolved.empty() ? "." : resolved, parts[i]);
      if (!match) {
        // From here on nothing exists: the rest keeps the program's spelling.
        for (size_t k = i; k < parts.size(); ++k) resolved = joined(resolved, parts[k]);
        return resolved;
      }
      next = joined(resolved, *match);
    }
    resolved = next;
  }
  return resolved;
}

std::string databaseFile(const std::string& name, const char* extension) { return resolveDatabaseFile(name + extension); }

}  // namespace tablorix
