#include "dbfiles/output_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/failure.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/new_files.h"

namespace tablorix {

namespace {

constexpr FileRole kRole = FileRole::Output;
// What is handed to the file at once: few calls for a large export, little memory.
constexpr size_t kWriteSize = 64 * 1024;

// FILE is absent or a regular file: a rename over anything else would put a file in the place
// of a directory, a device or a link rather than write where it leads.
void checkReplaceable(const std::string& path, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    fail(errno, sitesOf(kRole).open, path);
  }
  if (!S_ISREG(st.st_mode)) fail(failure_code::NotARegularFile, sitesOf(kRole).open, path);
}

// The errors by which FILE's directory refuses any file made in it (missing, not a directory,
// not writable): FILE itself could not be written there either, which is what the user is told.
bool directoryRefuses(int error) { return error == ENOENT || error == ENOTDIR || error == EACCES || error == EROFS; }

}  // namespace

std::string outputBeingMade(const std::string& path) { return path + ".~NEW~"; }

OutputFile::OutputFile(std::string path, FileCalls& calls) : path_(std::move(path)), making_(outputBeingMade(path_)) {
  checkReplaceable(path_, calls);
  NewFile made;
  try {
    made = makeReplacementFile(making_, path_, kRole, calls);
  } catch (Failure& f) {
    if (f.file == making_ && directoryRefuses(f.code)) f.file = path_;
    throw;
  }
  if (made.lock == LockResult::InUse) fail(EBUSY, sitesOf(kRole).write, making_);
  file_ = std::move(made.file);
}

OutputFile::~OutputFile() {
  if (!placed_ && file_.fd.isOpen()) file_.calls->unlink(making_.c_str());
}

void OutputFile::write(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= kWriteSize) flush();
}

void OutputFile::flush() {
  if (pending_.empty()) return;
  writeRecordsAt(file_, written_ + 1, pending_);
  written_ += static_cast<long>(pending_.size());
  pending_.clear();
}

void OutputFile::putInPlace() {
  flush();
  syncRecordFile(file_);
  // The name still leads to the file made, not to one put under it meanwhile.
  if (identityAt(making_, sitesOf(kRole).open, *file_.calls) != file_.identity)
    fail(failure_code::FileReplaced, sitesOf(kRole).write, making_);
  checkReplaceable(path_, *file_.calls);
  renameFile(making_, path_, kRole, *file_.calls);
  placed_ = true;
  syncDirectoryOf(*file_.calls, path_, kRole);
}

}  // namespace tablorix
