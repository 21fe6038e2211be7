#pragma once
// Opening a database file so that no one else steers where the program reads and writes: in a
// directory another user can write to, that user could plant the name as a symbolic link to a
// file only the user running the program may write, or as a FIFO or a device that blocks or
// never ends.
#include <sys/types.h>

#include <optional>
#include <string>

#include "common/failure.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/file_handle.h"

namespace tablorix {

// The file a name leads to.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct CheckedFile {
  FileHandle fd;  // closed when there was no file and none was to be made
  FileIdentity identity;
  bool created = false;
};

// Opens path with the access mode of flags (O_RDONLY or O_RDWR). With O_CREAT a missing file is
// created empty (mode 0666 less the umask); with O_EXCL as well, one that exists is a failure.
// Before anything is read it refuses, at openSite and naming the path, what is not a regular
// file (NotARegularFile) and a symbolic link owned by neither the user running the program, nor
// the owner of the file it leads to, nor root (UnsafeLink). The file opened is the file checked.
CheckedFile openCheckedFile(const std::string& path, int flags, FailureSite openSite, FileCalls& calls);

// The file path leads to now; nothing when no name stands there. Any other failure to look
// (EIO, EACCES) is a failure at site, naming path: it never reads as a file replaced.
std::optional<FileIdentity> identityAt(const std::string& path, FailureSite site, FileCalls& calls);

// Whether a file owned by owner may be trusted as much as one the user running the program
// made: that user's own, root's, or those of the owner of the file it belongs with.
bool trustedOwner(uid_t owner, uid_t ownerOfTheFile);

}  // namespace tablorix
