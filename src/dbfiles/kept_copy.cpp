/*
 * Guards a write against the file, or its lock file, having been replaced under its name since it
 * was opened. When the identity at the path differs from the recorded one, the write is refused
 * with a failure carrying the name of a copy, which holds the open file's contents with the
 * refused text already in place.
 */
#include "dbfiles/kept_copy.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/failure.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

constexpr int kCopyNames = 9;

// The first name has no number: .SAVED, then .SAVED.2 up to .SAVED.9.
std::string keptCopyName(const std::string& path, int n) {
  return path + ".SAVED" + (n > 1 ? "." + std::to_string(n) : std::string());
}

// The copy given the first free name.
std::string nameFirstFree(WholeCopy& copy, const RecordFile& f) {
  for (int n = 1; n <= kCopyNames; ++n) {
    const std::string name = keptCopyName(f.path, n);
    try {
      copy.name(name);
      return name;
    } catch (const Failure& x) {
      // Only a taken name leads to the next one; other failures end the search.
      if (x.code != EEXIST) throw;
    }
  }
  fail(EEXIST, sitesOf(f.role).write, keptCopyName(f.path, 1));
}

// The file as the program has it, with text written over it from byte `at` on.
Text contentsWith(const RecordFile& f, size_t at, std::string_view text, off_t size) {
  Text contents = readWholeFile(f, size);
  if (!text.empty()) {
    // Text starting past the end leaves zeros between: 10 bytes at 120 in a file of 100 make 130.
    if (contents.size() < at + text.size()) contents.resize(at + text.size(), '\0');
    contents.replace(at, text.size(), text);
  }
  return contents;
}

}  // namespace

void checkBeforeWrite(const RecordFile& f, long first, std::string_view text) {
  recordOffset(f, first);  // a number below 1 fails as the write would
  if (!f.writable) fail(EBADF, sitesOf(f.role).write, f.path);
  const std::string* replaced = identityAt(f.path, sitesOf(f.role).write, *f.calls) != f.identity ? &f.path
                                : !f.lockPath.empty() && identityAt(f.lockPath, sitesOf(f.role).write, *f.calls) != f.lockIdentity ? &f.lockPath
                                                                                                  : nullptr;
  if (replaced == nullptr) return;
  // The last member is empty when no copy could be made; the failure is thrown either way.
  throw Failure{failure_code::FileReplaced, sitesOf(f.role).write, *replaced, keepCopyBeside(f, first, text)};
}

std::string keepCopyBeside(const RecordFile& f, long first, std::string_view text) {
  std::string named;
  try {
    struct stat st {};
    // Asks the open descriptor, not the path, which may now lead to another file.
    if (f.calls->fstat(f.fd.get(), &st) != 0) fail(errno, sitesOf(f.role).write, f.path);
    const Text contents = contentsWith(f, static_cast<size_t>(recordOffset(f, first)), text, st.st_size);
    st.st_mode &= 0666;
    WholeCopy copy(keptCopyBeingMade(f.path), st, contents, f.role, *f.calls);
    named = nameFirstFree(copy, f);
    syncDirectoryOf(*f.calls, named, f.role);
    return named;
  } catch (const Failure&) {
    // Set only once the copy has its name, so this removes a copy whose directory sync failed.
    if (!named.empty()) f.calls->unlink(named.c_str());
    return {};
  }
}

std::string keptCopyBeingMade(const std::string& path) { return backupBeingMade(keptCopyName(path, 1)); }

}  // namespace tablorix
