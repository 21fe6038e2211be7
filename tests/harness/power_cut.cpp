/*
 * Stands between a program and its file calls and works out what one directory would hold if the
 * power failed at a given moment. Calls go on to the next FileCalls; those that change the
 * directory's files also update a model of live and synced bytes, live and synced names, and the
 * changes not yet synced, and are recorded as events. Syncing a file makes its bytes durable,
 * syncing the directory makes its names durable, and neither does the other's work. The afterCut
 * functions build DirectoryFiles listings from that model, which can be compared or written out as
 * real files.
 */
#include "harness/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tablorix::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, with no error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of the file open as fd, read past the calls under test.
std::string readDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  // One pread may return less than was asked for, so it is repeated. It does not move the
  // descriptor's own offset, which the program under test may rely on.
  while (done < bytes.size()) {
    const ssize_t r = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  // An error or an early end leaves the rest unread; without this the string would end in zero
  // bytes that are not in the file.
  bytes.resize(done);
  return bytes;
}

// Numbers the files of a listing 1, 2, ... in the order of their first names, so that two
// listings compare by what they hold, not by where the numbers came from.
DirectoryFiles renumbered(const DirectoryFiles& d) {
  DirectoryFiles out;
  std::map<long, long> number;
  for (const auto& [name, e] : d.names) {
    // The size is taken before the insertion, so the first file gets 1. Names a, b and c with
    // files 7, 3 and 7 become 1, 2 and 1: a and c stay the same file.
    auto [it, isNew] = number.try_emplace(e.file, static_cast<long>(number.size()) + 1);
    out.names[name] = {e.bytes, it->second, e.mode};
  }
  return out;
}

}  // namespace

// Takes the directory as it is now. Names with the same inode get the same number, so hard links
// can be told from equal copies.
DirectoryFiles DirectoryFiles::of(const fs::path& dir) {
  DirectoryFiles d;
  std::map<ino_t, long> numbers;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    // lstat does not follow symbolic links, so these are left out, as are directories and names
    // that vanish during the listing.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const long n = numbers.try_emplace(st.st_ino, static_cast<long>(numbers.size()) + 1).first->second;
    d.names[e.path().filename().string()] = {readFile(e.path()), n, st.st_mode & 07777};
  }
  // The directory is read in no fixed order, so the numbers given above could differ between two
  // equal directories.
  return renumbered(d);
}

void DirectoryFiles::writeInto(const fs::path& dir) const {
  // The first name written for each file number. Later names are linked to it, so names that
  // shared a file share one again.
  std::map<long, std::string> first;
  for (const auto& [name, e] : names) {
    const fs::path p = dir / name;
    if (auto it = first.find(e.file); it != first.end()) {
      // Fails when the name is there already, so the target directory should not hold these names
      // beforehand.
      if (::link((dir / it->second).c_str(), p.c_str()) != 0) throw std::runtime_error("link " + p.string());
      continue;
    }
    // The temporary stream is closed at the end of this statement, so the bytes are out before the
    // mode is set, even one that forbids writing.
    std::ofstream(p, std::ios::binary) << e.bytes;
    ::chmod(p.c_str(), e.mode);
    first[e.file] = name;
  }
}

std::string DirectoryFiles::listing() const {
  std::string s;
  for (const auto& [name, e] : names) s += name + " (" + std::to_string(e.bytes.size()) + " bytes, file " + std::to_string(e.file) + ")\n";
  return s.empty() ? "(no file)\n" : s;
}

PowerCut::PowerCut(fs::path dir, FileCalls& next) : dir_(std::move(dir)), next_(next) {
  struct stat st {};
  if (::stat(dir_.c_str(), &st) != 0) throw std::runtime_error("no directory " + dir_.string());
  // Device and inode identify the directory however a later path spells it.
  device_ = st.st_dev;
  directoryInode_ = st.st_ino;
  // What is there at the start counts as on the disk, both bytes and names; without this a cut
  // before the first sync would show an empty directory.
  for (const auto& [name, number] : liveNames()) {
    files_[number].synced = files_[number].live;
    syncedNames_[name] = number;
  }
}

// The names as the directory has them now, each with its file number. It is const but also does
// the bookkeeping: an inode not met before gets a number and a File entry, so every number
// returned can be looked up in files_.
std::map<std::string, long> PowerCut::liveNames() const {
  std::map<std::string, long> names;
  for (const auto& e : fs::directory_iterator(dir_)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto [it, isNew] = numbers_.try_emplace(st.st_ino, nextNumber_);
    // The counter moves on just for a new inode. The file's bytes count as live and not as synced,
    // so a cut would lose them.
    if (isNew) files_[nextNumber_++] = {readFile(e.path()), {}, st.st_mode & 07777};  // made past the calls
    names[e.path().filename().string()] = it->second;
  }
  return names;
}

// The last part of the path when its parent is the watched directory, otherwise nothing. Comparing
// inodes lets a relative and an absolute path give the same name.
std::optional<std::string> PowerCut::nameIn(const char* path) const {
  const fs::path p(path);
  // A bare file name has no parent part and is meant relative to the working directory.
  const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  struct stat st {};
  if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != directoryInode_) return std::nullopt;
  return p.filename().string();
}

// 0 for the directory itself, the file's number for a known file, and nothing for any other
// descriptor. Callers that deal with bytes therefore have to rule out 0.
std::optional<long> PowerCut::fileOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != device_) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return st.st_ino == directoryInode_ ? std::optional<long>(0) : std::nullopt;
  const auto it = numbers_.find(st.st_ino);
  if (it == numbers_.end()) return std::nullopt;
  // Refreshed at each lookup, which is how fchmod takes over the new mode.
  files_[it->second].mode = st.st_mode & 07777;
  return it->second;
}

long PowerCut::fileAt(const std::string& name) {
  const auto names = liveNames();
  const auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

// The first in name order when a file has several, and empty when it has been unlinked but is
// still open.
std::string PowerCut::nameOf(long file) const {
  for (const auto& [name, number] : liveNames())
    if (number == file) return name;
  return {};
}

// A number without an entry, such as the 0 for a path outside the directory, counts as synced.
bool PowerCut::isSynced(long file) const {
  const auto it = files_.find(file);
  return it == files_.end() || it->second.live == it->second.synced;
}

void PowerCut::readLive(long file, int fd) { files_[file].live = readDescriptor(fd); }

// Callers update the model before this, because atEachPoint may ask what a cut at this very moment
// would leave. It gets the count including this event, so the first point is 1.
void PowerCut::record(FileEvent e) {
  events_.push_back(std::move(e));
  ++recorded_;
  if (atEachPoint) atEachPoint(recorded_);
}

int PowerCut::open(const char* path, int flags, mode_t mode) {
  const std::optional<std::string> name = nameIn(path);
  // Has to be asked before the call, which may create the file.
  const bool existed = name && fileAt(*name) != 0;
  const int fd = next_.open(path, flags, mode);
  // Without O_CREAT no new name can appear, so the open is passed on without an event.
  if (fd < 0 || !name || (flags & O_CREAT) == 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fd;
  long& number = numbers_[st.st_ino];
  if (!existed) {  // a new file, even where its inode was another's before: nothing of it is on the disk
    number = nextNumber_++;
    files_[number] = {{}, {}, st.st_mode & 07777};
  }
  // Also done for a file that existed, since the open flags may have emptied it.
  readLive(number, fd);
  if (!existed) {
    unsyncedChanges_.push_back({FileEvent::Kind::Create, *name, {}, number});
    record(unsyncedChanges_.back());
  }
  return fd;
}

// The calls from here to pread are passed on without an event, so atEachPoint does not run for
// them.
int PowerCut::close(int fd) { return next_.close(fd); }
ssize_t PowerCut::read(int fd, void* data, std::size_t size) { return next_.read(fd, data, size); }
int PowerCut::stat(const char* path, struct stat* out) { return next_.stat(path, out); }
int PowerCut::lstat(const char* path, struct stat* out) { return next_.lstat(path, out); }
int PowerCut::fstat(int fd, struct stat* out) { return next_.fstat(fd, out); }
int PowerCut::fcntl(int fd, int command, int argument) { return next_.fcntl(fd, command, argument); }
void* PowerCut::mmap(std::size_t length, int fd) { return next_.mmap(length, fd); }
int PowerCut::munmap(void* address, std::size_t length) { return next_.munmap(address, length); }
DIR* PowerCut::opendir(const char* path) { return next_.opendir(path); }
dirent* PowerCut::readdir(DIR* directory) { return next_.readdir(directory); }
int PowerCut::closedir(DIR* directory) { return next_.closedir(directory); }

ssize_t PowerCut::pread(int fd, void* data, std::size_t size, off_t offset) { return next_.pread(fd, data, size, offset); }

// The model is read back from the file after the call instead of being worked out from the
// arguments, so a short or failed write is shown as it really ended. A failed write is still
// recorded as an event.
ssize_t PowerCut::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  const ssize_t r = next_.pwrite(fd, data, size, offset);
  if (const auto file = fileOf(fd); file && *file != 0) {
    readLive(*file, fd);
    // Keeps the whole file as it was after this write, with the place and the length really
    // written; afterTornWrites needs both.
    if (r > 0) files_[*file].unsynced.push_back({files_[*file].live, offset, static_cast<size_t>(r)});
    record({FileEvent::Kind::Write, nameOf(*file), {}, *file});
  }
  return r;
}

int PowerCut::ftruncate(int fd, off_t length) {
  const int r = next_.ftruncate(fd, length);
  if (const auto file = fileOf(fd); file && *file != 0) {
    readLive(*file, fd);
    // Length 0 marks a step that cannot be torn.
    if (r == 0) files_[*file].unsynced.push_back({files_[*file].live, 0, 0});
    record({FileEvent::Kind::Truncate, nameOf(*file), {}, *file});
  }
  return r;
}

int PowerCut::fchmod(int fd, mode_t mode) {
  const int r = next_.fchmod(fd, mode);
  fileOf(fd);  // the mode, taken as it is now
  return r;
}

int PowerCut::fchown(int fd, uid_t owner, gid_t group) { return next_.fchown(fd, owner, group); }

int PowerCut::flock(int fd, int operation) { return next_.flock(fd, operation); }

int PowerCut::fdatasync(int fd) {
  const auto file = fileOf(fd);
  // Counts just the syncs of this directory and its known files, since the test on file comes
  // first. The sync whose number is leftOut is recorded like the others, but the model keeps its
  // old synced state.
  if (file && ++syncs_ == leftOut) {  // told done, and nothing made durable
    record({*file == 0 ? FileEvent::Kind::SyncDirectory : FileEvent::Kind::SyncFile, *file == 0 ? "" : nameOf(*file), {},
            *file});
    return 0;
  }
  const int r = next_.fdatasync(fd);
  if (!file) return r;
  if (*file == 0) {
    if (r == 0) {
      // Names become durable here, not the bytes behind them: a new file that was written but not
      // synced itself would be found empty after a cut that loses writes.
      syncedNames_ = liveNames();
      unsyncedChanges_.clear();
    }
    record({FileEvent::Kind::SyncDirectory, {}, {}, 0});
    return r;
  }
  readLive(*file, fd);
  // A failed sync leaves the file's writes among the unsynced ones.
  if (r == 0) {
    files_[*file].synced = files_[*file].live;
    files_[*file].unsynced.clear();
  }
  record({FileEvent::Kind::SyncFile, nameOf(*file), {}, *file});
  return r;
}

int PowerCut::fallocate(int fd, off_t offset, off_t length) {
  const int r = next_.fallocate(fd, offset, length);
  if (const auto file = fileOf(fd); file && *file != 0) {
    // Allocating can make the file longer, so its live bytes are read again.
    readLive(*file, fd);
    record({FileEvent::Kind::Allocate, nameOf(*file), {}, *file});
  }
  return r;
}

int PowerCut::syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) {
  return next_.syncFileRange(fd, offset, count, flags);
}

int PowerCut::rename(const char* from, const char* to) {
  const auto name = nameIn(from), target = nameIn(to);
  // Looked up first, because after the call the old name no longer leads to the file.
  const long file = name ? fileAt(*name) : 0;
  const int r = next_.rename(from, to);
  // Also notes whether the file's bytes were synced at that moment, so a rename ahead of the sync
  // can be found in the events. A path outside the directory is kept as it was given.
  const FileEvent e{FileEvent::Kind::Rename, name.value_or(from), target.value_or(to), file, isSynced(file)};
  // Kept for replay when the call worked and both names are in the directory; the event below is
  // recorded even for a failed call.
  if (r == 0 && name && target) unsyncedChanges_.push_back(e);
  if (name || target) record(e);
  return r;
}

int PowerCut::link(const char* existing, const char* name) {
  const auto from = nameIn(existing), target = nameIn(name);
  const long file = from ? fileAt(*from) : 0;
  const int r = next_.link(existing, name);
  const FileEvent e{FileEvent::Kind::Link, from.value_or(existing), target.value_or(name), file, isSynced(file)};
  if (r == 0 && from && target) unsyncedChanges_.push_back(e);
  if (from || target) record(e);
  return r;
}

int PowerCut::unlink(const char* path) {
  const auto name = nameIn(path);
  // Asked before the call, while the name still leads to the file.
  const long file = name ? fileAt(*name) : 0;
  const int r = next_.unlink(path);
  if (r == 0 && name) unsyncedChanges_.push_back({FileEvent::Kind::Unlink, *name, {}, file});
  if (name) record({FileEvent::Kind::Unlink, *name, {}, file});
  return r;
}

DirectoryFiles PowerCut::filesNamed(const std::map<std::string, long>& names, PowerCutKind kind) const {
  DirectoryFiles d;
  for (const auto& [name, number] : names) {
    const File& f = files_.at(number);
    // Bytes are the synced ones when writes are lost and the live ones for other kinds; the mode
    // is the latest known in either case.
    d.names[name] = {kind == PowerCutKind::WritesLost ? f.synced : f.live, number, f.mode};
  }
  return renumbered(d);
}

// NamesKept pairs the names of now with synced bytes, so a file renamed before its sync shows up
// with old or empty contents. The other kinds go back to the synced names.
DirectoryFiles PowerCut::afterCut(PowerCutKind kind) const {
  return kind == PowerCutKind::NamesKept ? filesNamed(liveNames(), PowerCutKind::WritesLost) : filesNamed(syncedNames_, kind);
}

DirectoryFiles PowerCut::withBytesOf(long file, const std::string& bytes) const {
  DirectoryFiles d = filesNamed(syncedNames_, PowerCutKind::WritesLost);
  for (const auto& [name, number] : syncedNames_)
    if (number == file) d.names[name].bytes = bytes;
  return d;
}

// For each file with a synced name, one listing for every unsynced write cut off halfway, then one
// with all its writes kept while the other files lose theirs. Three writes of ten bytes give four
// listings.
std::vector<DirectoryFiles> PowerCut::afterTornWrites() const {
  std::vector<DirectoryFiles> cuts;
  std::set<long> named;
  for (const auto& [name, number] : syncedNames_) named.insert(number);
  for (const long torn : named) {
    const File& f = files_.at(torn);
    for (size_t k = 0; k < f.unsynced.size(); ++k) {
      const Step& w = f.unsynced[k];
      if (w.length < 2) continue;  // a truncation, or a write of one byte, is whole or not at all
      // The writes before this one count as whole, so the torn one starts from the bytes they
      // left.
      std::string bytes = k == 0 ? f.synced : f.unsynced[k - 1].after;
      const size_t half = w.length / 2, at = static_cast<size_t>(w.offset);
      // Fills a gap with zeros when the write starts past the end. Ten bytes at offset 100 of a
      // file of 50 give 105 bytes, with zeros from 50 to 99.
      if (bytes.size() < at + half) bytes.resize(at + half, '\0');
      // The same offset serves both strings, because after holds the whole file and not just the
      // bytes written.
      bytes.replace(at, half, w.after, at, half);
      cuts.push_back(withBytesOf(torn, bytes));
    }
    if (!f.unsynced.empty()) cuts.push_back(withBytesOf(torn, f.live));  // its writes kept alone
  }
  return cuts;
}

// Replays the unsynced name changes in order on the synced names, leaving out number lost; a
// number past the end keeps them all. After creating tmp and renaming it to data, losing change 0
// leaves the old data, and losing change 1 leaves the old data and tmp side by side.
DirectoryFiles PowerCut::afterCutKeeping(PowerCutKind kind, size_t lost) const {
  std::map<std::string, long> names = syncedNames_;
  for (size_t i = 0; i < unsyncedChanges_.size(); ++i) {
    if (i == lost) continue;
    const FileEvent& e = unsyncedChanges_[i];
    const auto from = names.find(e.name);
    switch (e.kind) {
      case FileEvent::Kind::Create:
        names[e.name] = e.file;
        break;
      case FileEvent::Kind::Rename:
        if (from == names.end()) break;  // the name it had was itself lost
        // Takes over a target that exists, as a rename does. Inserting into the map leaves the
        // iterator valid.
        names[e.to] = from->second;
        names.erase(e.name);
        break;
      case FileEvent::Kind::Link:
        if (from != names.end()) names[e.to] = from->second;
        break;
      case FileEvent::Kind::Unlink:
        if (from != names.end()) names.erase(from);
        break;
      // Just the four kinds above are put among the unsynced changes.
      default:
        break;
    }
  }
  return filesNamed(names, kind);
}

// Names that a cut could change: new ones, ones that now lead to another file, and ones removed
// since the directory was last synced. Bytes are not compared here.
std::vector<std::string> PowerCut::unsyncedNames() const {
  const auto live = liveNames();
  std::set<std::string> changed;
  for (const auto& [name, number] : live)
    if (auto it = syncedNames_.find(name); it == syncedNames_.end() || it->second != number) changed.insert(name);
  for (const auto& [name, number] : syncedNames_)
    if (!live.contains(name)) changed.insert(name);
  return {changed.begin(), changed.end()};
}

// Names of files whose bytes differ from those last synced, under both the present and the synced
// names, so a file renamed since the directory's sync is listed under its old and its new name.
std::vector<std::string> PowerCut::unsyncedFiles() const {
  std::set<std::string> names;
  auto note = [&](const std::map<std::string, long>& m) {
    for (const auto& [name, number] : m)
      if (files_.at(number).live != files_.at(number).synced) names.insert(name);
  };
  note(liveNames());
  note(syncedNames_);
  return {names.begin(), names.end()};
}

}  // namespace tablorix::testing
