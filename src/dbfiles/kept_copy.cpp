#include "dbfiles/kept_copy.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/failure.h"

namespace tablorix {

namespace {

constexpr int kCopyNames = 9;

// A new file under the first free name.
RecordFile newCopy(const RecordFile& f) {
  for (int n = 1; n <= kCopyNames; ++n) {
    std::string name = f.path + ".SAVED";
    if (n > 1) name.append(".").append(std::to_string(n));
    try {
      return createRecordFile(name, 1, f.role, *f.calls);
    } catch (const Failure& x) {
      if (x.code != EEXIST) throw;
    }
  }
  fail(EEXIST, sitesOf(f.role).write, f.path + ".SAVED");
}

// The file as the program has it, with text written over it from byte `at` on.
Text contentsWith(const RecordFile& f, size_t at, std::string_view text, off_t size) {
  Text contents = readWholeFile(f, size);
  if (!text.empty()) {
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
  throw Failure{failure_code::FileReplaced, sitesOf(f.role).write, *replaced, keepCopyBeside(f, first, text)};
}

std::string keepCopyBeside(const RecordFile& f, long first, std::string_view text) {
  std::string made;
  try {
    struct stat st {};
    if (f.calls->fstat(f.fd.get(), &st) != 0) fail(errno, sitesOf(f.role).write, f.path);
    const Text contents = contentsWith(f, static_cast<size_t>(recordOffset(f, first)), text, st.st_size);
    RecordFile copy = newCopy(f);
    made = copy.path;
    if (f.calls->fchmod(copy.fd.get(), st.st_mode & 0666) != 0) fail(errno, sitesOf(f.role).write, copy.path);
    writeFromStart(copy, contents);
    syncRecordFile(copy);
    return copy.path;
  } catch (const Failure&) {
    if (!made.empty()) f.calls->unlink(made.c_str());
    return {};
  }
}

}  // namespace tablorix
