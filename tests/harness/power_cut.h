#pragma once
// What a power cut leaves of one directory of files. A file system loses, at a power cut, every
// write not yet synced and every change of a name (a file created, renamed, linked or removed)
// whose directory was not yet synced; a kill loses neither, so only a model of the disk shows
// the difference. PowerCut passes every call on and keeps, beside the files as they are, the
// files as they stand on the disk: each file's content as of its last sync, the directory's
// names as of its last sync. At any point it gives the files a power cut would leave.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dbfiles/file_calls.h"

namespace tablorix::testing {

// The files of a directory: each name with its bytes. Names of one file (hard links) have a
// file number in common.
struct DirectoryFiles {
  struct Entry {
    std::string bytes;
    long file = 0;  // names with the same number are links of one file
    mode_t mode = 0644;
    bool operator==(const Entry& o) const { return bytes == o.bytes && file == o.file; }
  };
  std::map<std::string, Entry> names;
  bool operator==(const DirectoryFiles&) const = default;

  // The directory's regular files as they are now.
  static DirectoryFiles of(const std::filesystem::path& dir);
  // Writes them into dir, which must be empty, hard links where names share a file.
  void writeInto(const std::filesystem::path& dir) const;
  // The names, for a test's message, with the length of each.
  std::string listing() const;
};
inline void PrintTo(const DirectoryFiles& f, std::ostream* os) { *os << "\n" << f.listing(); }

// How much of what was not synced a power cut loses.
enum class PowerCutKind {
  WritesLost,  // every unsynced write and every unsynced change of a name
  WritesKept,  // the writes reach the disk, but unsynced changes of a name are lost
  NamesKept,   // the changes of names reach the disk (as a later sync, or the file system's own
               // commit, would make them), but unsynced writes are lost
};

// One call the model saw, in order.
struct FileEvent {
  enum class Kind { Create, Write, Truncate, Allocate, SyncFile, SyncDirectory, Rename, Link, Unlink };
  Kind kind;
  std::string name;     // the name in the directory (from, for a rename or a link; for the
                        // calls on an open file, a name it has)
  std::string to = {};  // rename and link: the new name
  long file = 0;        // the file concerned, 0 for none
  bool fileSynced = true;  // rename and link: the file had no write that was not yet synced
};

class PowerCut final : public FileCalls {
 public:
  // Watches dir, whose files as they stand now count as on the disk; calls reach next.
  explicit PowerCut(std::filesystem::path dir, FileCalls& next = systemFileCalls());

  // The files a power cut now would leave.
  DirectoryFiles afterCut(PowerCutKind kind) const;
  // The worse orders a file system may take: of the changes of a name not yet synced, the one
  // numbered lost (from 0) lost and the others kept; as many as unsyncedChanges() counts.
  DirectoryFiles afterCutKeeping(PowerCutKind kind, size_t lost) const;
  size_t unsyncedChanges() const { return unsyncedChanges_.size(); }
  // The writes of one file alone reaching the disk, in part: for each file, each of its unsynced
  // writes torn (its first half on the disk, those before it whole, those after it not at all),
  // and all of them whole; every other file and the names as of their last sync.
  std::vector<DirectoryFiles> afterTornWrites() const;
  // Called after every call that the model records, with its number (from 1): the points at
  // which a cut can fall, besides the one before any call.
  std::function<void(int)> atEachPoint;
  int points() const { return recorded_; }
  // The sync of the directory or one of its files (counted from 1) that is told done and does
  // nothing, to see what it protects; 0: none.
  int leftOut = 0;

  const std::vector<FileEvent>& events() const { return events_; }
  // What was done but not yet made durable: names of the directory changed since its last sync,
  // and files written since their last sync (still named or not).
  std::vector<std::string> unsyncedNames() const;
  std::vector<std::string> unsyncedFiles() const;

  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t read(int fd, void* data, std::size_t size) override;
  int stat(const char* path, struct stat* out) override;
  int lstat(const char* path, struct stat* out) override;
  int fstat(int fd, struct stat* out) override;
  int fcntl(int fd, int command, int argument) override;
  void* mmap(std::size_t length, int fd) override;
  int munmap(void* address, std::size_t length) override;
  DIR* opendir(const char* path) override;
  dirent* readdir(DIR* directory) override;
  int closedir(DIR* directory) override;
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override;
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
  int ftruncate(int fd, off_t length) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int flock(int fd, int operation) override;
  int fdatasync(int fd) override;
  int fallocate(int fd, off_t offset, off_t length) override;
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override;
  int rename(const char* from, const char* to) override;
  int link(const char* existing, const char* name) override;
  int unlink(const char* name) override;

 private:
  // A write or a truncation not yet synced: the file after it, and the bytes it wrote.
  struct Step {
    std::string after;
    off_t offset = 0;
    size_t length = 0;  // 0: a truncation
  };
  struct File {
    std::string live;    // as it is now
    std::string synced;  // as the disk holds it
    mode_t mode = 0644;
    std::vector<Step> unsynced = {};
  };
  // The file an open descriptor of the watched directory leads to, learnt and read afresh.
  std::optional<long> fileOf(int fd);
  long fileAt(const std::string& name);
  std::optional<std::string> nameIn(const char* path) const;
  void readLive(long file, int fd);
  bool isSynced(long file) const;
  std::string nameOf(long file) const;
  DirectoryFiles withBytesOf(long file, const std::string& bytes) const;  // the others as synced
  DirectoryFiles filesNamed(const std::map<std::string, long>& names, PowerCutKind kind) const;  // one of its names now; empty for none
  void refreshNamed();
  void record(FileEvent e);
  std::map<std::string, long> liveNames() const;

  std::filesystem::path dir_;
  FileCalls& next_;
  dev_t device_ = 0;
  ino_t directoryInode_ = 0;
  // The directory's files by inode, and by number; filled in as reading the directory finds them.
  mutable std::map<ino_t, long> numbers_;
  mutable std::map<long, File> files_;
  mutable long nextNumber_ = 1;
  std::map<std::string, long> syncedNames_;
  std::vector<FileEvent> events_;
  std::vector<FileEvent> unsyncedChanges_;  // of names, in their order, since the directory's last sync
  int recorded_ = 0;
  int syncs_ = 0;
  bool started_ = false;
};

}  // namespace tablorix::testing
