#include "dbfiles/new_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/kept_copy.h"

namespace tablorix {

namespace {

struct stat statusOf(const std::string& path, FailureSite site, FileCalls& calls) {
  struct stat st {};
  if (calls.stat(path.c_str(), &st) != 0) fail(errno, site, path);
  return st;
}

// The errors by which a call says the process may not give a file that owner or group.
bool notPermitted(int error) { return error == EPERM || error == EINVAL; }

// Gives the new file like's owner, group and permission bits, as far as the process may.
void takeOwnerAndMode(RecordFile& f, const struct stat& like) {
  struct stat now {};
  if (f.calls->fstat(f.fd.get(), &now) != 0) fail(errno, sitesOf(f.role).write, f.path);
  bool groupKept = now.st_gid == like.st_gid;
  if (now.st_uid != like.st_uid || !groupKept) {
    if (f.calls->fchown(f.fd.get(), like.st_uid, like.st_gid) == 0) {
      groupKept = true;
    } else if (!notPermitted(errno)) {
      fail(errno, sitesOf(f.role).write, f.path);
    } else if (!groupKept && now.st_uid != like.st_uid) {  // the owner alone may be what was refused
      if (f.calls->fchown(f.fd.get(), static_cast<uid_t>(-1), like.st_gid) == 0) groupKept = true;
      else if (!notPermitted(errno)) fail(errno, sitesOf(f.role).write, f.path);
    }
  }
  mode_t mode = like.st_mode & 0777;
  if (!groupKept) mode = (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3);
  if (f.calls->fchmod(f.fd.get(), mode) != 0) fail(errno, sitesOf(f.role).write, f.path);
}

// Removes what a run cut short left at path; InUse when a run still holds it.
LockResult removeLeftover(const std::string& path, uid_t ownerOfTheFile, FileRole role, FileCalls& calls) {
  struct stat st {};
  if (calls.lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return LockResult::Locked;
    fail(errno, sitesOf(role).open, path);
  }
  if (!S_ISREG(st.st_mode) || !trustedOwner(st.st_uid, ownerOfTheFile))
    fail(failure_code::ForeignFile, sitesOf(role).open, path);
  const RecordFile left = openRecordFileForReading(path, 1, role, calls);
  if (lockDatabase(left, LockKind::Exclusive) == LockResult::InUse) return LockResult::InUse;
  if (calls.unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, sitesOf(role).write, path);
  return LockResult::Locked;
}

// A new file under path, where no name may stand, with like's owner and mode (those a new file
// gets without like), locked when asked; removed again when that fails.
RecordFile createLike(const std::string& path, const struct stat* like, FileRole role, FileCalls& calls,
                      LockResult* lock = nullptr, NameSync name = NameSync::Now) {
  RecordFile f = name == NameSync::Now ? createRecordFile(path, 1, role, calls) : createScratchFile(path, role, calls);
  try {
    if (lock != nullptr) *lock = lockDatabase(f, LockKind::Exclusive);
    if (like != nullptr) takeOwnerAndMode(f, *like);
  } catch (const Failure&) {
    calls.unlink(path.c_str());
    throw;
  }
  return f;
}

// The errors by which a file system says it has no hard links.
bool noHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK || error == EXDEV;
}

// The new file at path, like the file `like` where there is one.
NewFile makeModelledFile(const std::string& path, const struct stat* like, FileRole role, FileCalls& calls,
                         NameSync name) {
  if (removeLeftover(path, like != nullptr ? like->st_uid : geteuid(), role, calls) == LockResult::InUse)
    return {{}, LockResult::InUse};
  NewFile made;
  made.file = createLike(path, like, role, calls, &made.lock, name);
  return made;
}

// Gives the whole file made the name `name` as well, where no name may stand (EEXIST), and takes
// its first name away: a link, or where the file system has none a rename once nothing is found
// under the name (the database's lock keeps every other run of the program from making one).
// On a failure the file has its first name alone.
void nameWithoutReplacing(const std::string& made, const std::string& name, FileRole role, FileCalls& calls) {
  if (calls.link(made.c_str(), name.c_str()) == 0) {
    if (calls.unlink(made.c_str()) == 0) return;
    const int error = errno;
    calls.unlink(name.c_str());
    fail(error, sitesOf(role).write, made);
  }
  if (!noHardLinks(errno)) fail(errno, sitesOf(role).write, name);
  struct stat st {};
  if (calls.lstat(name.c_str(), &st) == 0) fail(EEXIST, sitesOf(role).write, name);
  if (errno != ENOENT) fail(errno, sitesOf(role).open, name);
  renameFile(made, name, role, calls);
}

}  // namespace

NewFile makeNewFile(const std::string& path, const std::string& like, FileRole role, FileCalls& calls) {
  const struct stat model = statusOf(like, sitesOf(role).open, calls);
  return makeModelledFile(path, &model, role, calls, NameSync::ByTheCaller);
}

NewFile makeReplacementFile(const std::string& path, const std::string& replaced, FileRole role, FileCalls& calls) {
  struct stat model {};
  if (calls.stat(replaced.c_str(), &model) == 0) return makeModelledFile(path, &model, role, calls, NameSync::Now);
  if (errno != ENOENT) fail(errno, sitesOf(role).open, replaced);
  return makeModelledFile(path, nullptr, role, calls, NameSync::Now);
}

RecordFile makeFileLike(const std::string& path, const std::string& like, FileRole role, FileCalls& calls,
                        NameSync name) {
  LockResult lock = LockResult::Locked;
  const struct stat model = statusOf(like, sitesOf(role).open, calls);
  return createLike(path, &model, role, calls, &lock, name);
}

std::string backupName(const std::string& path, long n) { return path + ".~" + std::to_string(n) + "~"; }

std::string backupBeingMade(const std::string& path) { return path + ".~NEW~"; }

long nextBackupNumber(const std::string& path, FileRole role, FileCalls& calls) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".~";
  DIR* d = calls.opendir(directory.c_str());
  if (d == nullptr) fail(errno, sitesOf(role).open, directory);
  long highest = 0;
  while (const dirent* e = calls.readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() < prefix.size() + 2 || !name.starts_with(prefix) || name.back() != '~') continue;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    highest = std::max(highest, std::stol(std::string(digits)));
  }
  calls.closedir(d);
  return highest + 1;
}

WholeCopy::WholeCopy(const std::string& path, FileRole role, FileCalls& calls)
    : path_(backupBeingMade(path)), role_(role), calls_(&calls) {
  const RecordFile from = openRecordFileForReading(path, 1, role, calls);
  if (from.missing) fail(ENOENT, sitesOf(role).open, path);
  struct stat model {};
  if (calls.fstat(from.fd.get(), &model) != 0) fail(errno, sitesOf(role).open, path);
  make(model);
  try {
    const MappedFile bytes(from);
    checkBeforeWrite(file_, 1, bytes.bytes());
    fill(bytes.bytes());
  } catch (...) {
    calls.unlink(path_.c_str());
    throw;
  }
}

WholeCopy::WholeCopy(const std::string& making, const struct stat& like, std::string_view bytes, FileRole role,
                     FileCalls& calls)
    : path_(making), role_(role), calls_(&calls) {
  make(like);
  try {
    fill(bytes);
  } catch (...) {
    calls.unlink(path_.c_str());
    throw;
  }
}

void WholeCopy::make(const struct stat& like) {
  NewFile copy = makeModelledFile(path_, &like, role_, *calls_, NameSync::ByTheCaller);
  if (copy.lock == LockResult::InUse) fail(EBUSY, sitesOf(role_).write, path_);
  file_ = std::move(copy.file);
}

void WholeCopy::fill(std::string_view bytes) {
  writeFromStart(file_, bytes);
  startWriteBack(file_, 0, static_cast<long>(bytes.size()));
  made_ = true;
}

WholeCopy::~WholeCopy() {
  if (made_) calls_->unlink(path_.c_str());
}

void WholeCopy::name(const std::string& name) {
  if (!synced_) syncRecordFile(file_);
  synced_ = true;
  nameWithoutReplacing(path_, name, role_, *calls_);
  made_ = false;
}

void keepAsBackup(const std::string& path, long n, FileRole role, FileCalls& calls, BackupKind kind) {
  const std::string backup = backupName(path, n);
  if (kind == BackupKind::LinkWhereItCan) {
    if (calls.link(path.c_str(), backup.c_str()) == 0) return;
    if (!noHardLinks(errno)) fail(errno, sitesOf(role).write, backup);
  }
  WholeCopy(path, role, calls).name(backup);
}

bool backupAddsNothing(const std::string& path, long n, FileRole role, FileCalls& calls) {
  const std::string backup = backupName(path, n);
  struct stat b {}, f {};
  if (calls.lstat(backup.c_str(), &b) != 0 || !S_ISREG(b.st_mode)) return false;
  if (calls.stat(path.c_str(), &f) != 0) return false;
  if (b.st_dev == f.st_dev && b.st_ino == f.st_ino) return true;
  if (b.st_size > f.st_size) return false;
  // A copy cut short holds the start of the file.
  const RecordFile original = openRecordFileForReading(path, 1, role, calls);
  const RecordFile copy = openRecordFileForReading(backup, 1, role, calls);
  return MappedFile(original).bytes().starts_with(MappedFile(copy).bytes());
}

}  // namespace tablorix
