#pragma once
// The files the program makes beside a database file: a new file that is to take the place of
// one (repair's and pack's), and the backup that keeps a file as it stood.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dbfiles/file_calls.h"
#include "dbfiles/index_file.h"
#include "dbfiles/record_file.h"

namespace tablorix {

struct NewFile {
  RecordFile file;
  LockResult lock = LockResult::Locked;  // InUse: another run of the program is making it
};

// Makes path anew, empty and exclusively (O_CREAT | O_EXCL: no link followed, no file taken
// over), and locks it for this program alone. It gets the mode, owner and group of the file
// `like` where the process may set them; where the group cannot be kept, the group's bits are
// those others have, so that no one gains access. A file left at path by a run cut short is
// removed first: a plain file of the user running the program, root or like's owner, which no
// run holds (InUse when one does). Anything else there is a failure (ForeignFile) and stays.
// A failure once the file is made removes it again. Its directory entry is the caller's to
// sync, once for all the files a change makes.
NewFile makeNewFile(const std::string& path, const std::string& like, FileRole role, FileCalls& calls);

// When the directory entry of a file made is synced: at once, or by the caller, with those of
// the other files it makes.
enum class NameSync { Now, ByTheCaller };

// Makes path anew where no name may stand (EEXIST when one does), locked for this program
// alone, with the mode, owner and group of the file `like` as makeNewFile gives them.
RecordFile makeFileLike(const std::string& path, const std::string& like, FileRole role, FileCalls& calls,
                        NameSync name);

// The same for a file that is to take the place of one that need not stand yet (a command's
// output file): with the mode, owner and group of the file at `replaced` where there is one,
// else the mode 0666 less the umask and the user's own; a leftover at path is trusted as the
// user's, root's or the replaced file's owner's.
NewFile makeReplacementFile(const std::string& path, const std::string& replaced, FileRole role, FileCalls& calls);

// How a backup is made: a hard link where the file system has them, for a file that a rename
// then replaces; or always a copy, for a file that is then rewritten in place (the index under
// the journalled rewrite), which a link would follow.
enum class BackupKind { LinkWhereItCan, Copy };

// The numbered backups PATH.~N~ beside a file, as GNU cp --backup=numbered names them.
std::string backupName(const std::string& path, long n);
// The name a copy made for a backup of path has until it is whole and synced, PATH.~NEW~: a file
// under it is a copy cut short, or one whole and named already, which the next open removes.
std::string backupBeingMade(const std::string& path);
// The number the next backup of path takes: one more than the highest there. A directory that
// cannot be read is a failure: a backup it hides would be replaced.
long nextBackupNumber(const std::string& path, FileRole role, FileCalls& calls);

// A copy made whole under the name it has until then, written and on its way to the disk;
// name() syncs it and only then gives it its own name, so that a run cut short while it is
// written leaves no part of a copy under that name, only a file the next open removes. Made
// before a change's journal is synced, it is written to the disk with the journal. Until named,
// it is removed when it goes.
class WholeCopy {
 public:
  // A copy of the file at path for a backup, with its mode and owner, under backupBeingMade's
  // name.
  WholeCopy(const std::string& path, FileRole role, FileCalls& calls);
  // bytes under the name making, with like's mode and owner (as makeNewFile gives them).
  WholeCopy(const std::string& making, const struct stat& like, std::string_view bytes, FileRole role,
            FileCalls& calls);
  ~WholeCopy();
  WholeCopy(const WholeCopy&) = delete;
  WholeCopy& operator=(const WholeCopy&) = delete;
  // Synced and named `name`, where no name may stand (EEXIST); on a failure it keeps the name
  // it was made under, and may be given another.
  void name(const std::string& name);

 private:
  void make(const struct stat& like);
  void fill(std::string_view bytes);

  std::string path_;
  FileRole role_;
  FileCalls* calls_;
  RecordFile file_;
  bool made_ = false;
  bool synced_ = false;
};

// Keeps the file at path as it stands now as the backup PATH.~N~, which must not exist (EEXIST):
// a hard link where the file system has them and the kind allows, else a copy with the file's
// mode and owner, made whole and synced under backupBeingMade's name before it takes the
// backup's; no backup is ever replaced. Its
// directory entry is not yet synced: the caller syncs the directory once for all it made. On
// a failure no backup is left.
void keepAsBackup(const std::string& path, long n, FileRole role, FileCalls& calls, BackupKind kind);

// Whether the backup PATH.~N~ keeps nothing that path does not: the same file, or bytes that
// path begins with (a copy, or one cut short).
bool backupAddsNothing(const std::string& path, long n, FileRole role, FileCalls& calls);

}  // namespace tablorix
