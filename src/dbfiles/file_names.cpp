#include "dbfiles/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tablorix {

namespace {

constexpr std::array<std::string_view, 3> kExtensions = {".HDR", ".INX", ".DTA"};

// The entry of the directory whose name equals part but for the case of its letters; of
// several, the first in byte order, so that the choice never depends on the directory's order.
std::optional<std::string> matchIgnoringCase(const std::string& directory, const std::string& part,
                                             FileCalls& calls) {
  DIR* d = calls.opendir(directory.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = calls.readdir(d)) {
    const std::string name = e->d_name;
    if (equalIgnoringCase(name, part) && (!best || name < *best)) best = name;
  }
  calls.closedir(d);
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

// A name matched only without regard to case may stand for the file meant when it is the user's
// own, root's, or that of the directory's owner, who could put anything there anyway.
bool trustedMatch(const std::string& directory, const std::string& match, FileCalls& calls) {
  struct stat file {}, dir {};
  if (calls.lstat(match.c_str(), &file) != 0 || calls.stat(directory.c_str(), &dir) != 0) return false;
  return file.st_uid == geteuid() || file.st_uid == 0 || file.st_uid == dir.st_uid;
}

// Each part of the path as it stands on disk, as far as it exists; the rest as given. With a
// site, a part matched only without regard to case that is not to be trusted is refused there.
std::string resolved(const std::string& path, const FailureSite* openSite, FileCalls& calls) {
  if (path.empty() || fileExists(path, calls)) return path;
  const std::vector<std::string> parts = partsOf(path);
  std::string resolvedPath = path.front() == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string next = joined(resolvedPath, parts[i]);
    if (!fileExists(next, calls)) {
      const std::string directory = resolvedPath.empty() ? "." : resolvedPath;
      const auto match = matchIgnoringCase(directory, parts[i], calls);
      if (!match) {
        // From here on nothing exists: the rest keeps the program's spelling.
        for (size_t k = i; k < parts.size(); ++k) resolvedPath = joined(resolvedPath, parts[k]);
        return resolvedPath;
      }
      next = joined(resolvedPath, *match);
      if (openSite != nullptr && !trustedMatch(directory, next, calls)) fail(failure_code::ForeignCaseMatch, *openSite, next);
    }
    resolvedPath = next;
  }
  return resolvedPath;
}

FailureSite openSiteOf(std::string_view extension) {
  return extension == ".HDR" ? site::HeaderOpen : extension == ".INX" ? site::IndexOpen : site::DataOpen;
}

// The extension in the case of another's letters: ".inx" after ".dta", ".Inx" after ".Dta".
std::string inCaseOf(std::string_view extension, std::string_view other) {
  std::string out(extension);
  for (size_t i = 0; i < out.size() && i < other.size(); ++i)
    if (other[i] >= 'a' && other[i] <= 'z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

}  // namespace

bool nameHasDot(const std::string& name) { return lastPathPart(name).find('.') != std::string::npos; }

std::string withoutFileExtension(std::string name) {
  for (const std::string_view extension : kExtensions) {
    const size_t n = extension.size();
    if (name.size() > n && equalIgnoringCase(std::string_view(name).substr(name.size() - n), extension) &&
        name[name.size() - n - 1] != '/') {
      name.resize(name.size() - n);
      break;
    }
  }
  return name;
}

bool fileExists(const std::string& path, FileCalls& calls) {
  struct stat st {};
  return calls.lstat(path.c_str(), &st) == 0;
}

bool nameStands(const std::string& path, FailureSite site, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  fail(errno, site, path);
}

std::string existingInAnyCase(const std::string& path, FileCalls& calls) {
  const std::string found = resolved(path, nullptr, calls);
  return fileExists(found, calls) ? found : std::string();
}

std::string resolveDatabaseFile(const std::string& path, FailureSite openSite, FileCalls& calls) {
  return resolved(path, &openSite, calls);
}

std::string databaseFile(const std::string& name, const char* extension, FileCalls& calls) {
  // The name as given, when it stands: looked up once rather than again after resolving it.
  if (fileExists(name + extension, calls)) return name + extension;
  const std::string path = resolveDatabaseFile(name + extension, openSiteOf(extension), calls);
  if (fileExists(path, calls)) return path;
  for (const std::string_view other : kExtensions) {
    if (other == extension) continue;
    const std::string beside = resolveDatabaseFile(name + std::string(other), openSiteOf(other), calls);
    if (!fileExists(beside, calls)) continue;
    const std::string_view itsExtension = std::string_view(beside).substr(beside.size() - other.size());
    return beside.substr(0, beside.size() - other.size()) + inCaseOf(extension, itsExtension);
  }
  return path;
}

DatabaseFileNames databaseFileNames(const std::string& name, FileCalls& calls) {
  return {databaseFile(name, ".HDR", calls), databaseFile(name, ".INX", calls), databaseFile(name, ".DTA", calls)};
}

}  // namespace tablorix
