#include "dbfiles/kept_copy.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string keepCopyBeside(const RecordFile& f, long first, const Text& text) {
  try {
    struct stat st {};
    if (fstat(f.fd.get(), &st) != 0) fail(errno, sitesOf(f.role).write, f.path);
    Text contents = readWholeFile(f, st.st_size);
    const size_t at = static_cast<size_t>(first - 1) * static_cast<size_t>(f.recordLength);
    if (!text.empty()) {
      if (contents.size() < at + text.size()) contents.resize(at + text.size(), '\0');
      contents.replace(at, text.size(), text);
    }
    RecordFile copy = newCopy(f);
    if (fchmod(copy.fd.get(), st.st_mode & 0666) != 0) fail(errno, sitesOf(f.role).write, copy.path);
    writeRecordsAt(copy, 1, contents);
    syncRecordFile(copy);
    return copy.path;
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace tablorix
