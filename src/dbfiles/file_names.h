#pragma once
#include <string>

#include "common/failure.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

// The database a name given for it names: a trailing ".HDR", ".INX" or ".DTA", in any case, is
// taken off (the name the shell completed to one of its files), unless nothing but the
// extension would be left of the name's last part.
std::string withoutFileExtension(std::string name);

// Whether a "." stands in the name itself, not in the directories on the way to it: the editor
// takes such a name as no name.
bool nameHasDot(const std::string& name);

// The path to open for a database file: the name as given when it exists, else a
// case-insensitive match of each part of the path (sales.hdr for SALES.HDR), else the name as
// given. A part matched only without regard to case that belongs to another user (neither the
// one running the program, nor root, nor the owner of the directory it stands in) is refused
// at openSite (ForeignCaseMatch): in a directory others may write to, it may have been planted
// to receive what was meant for a file of that name.
std::string resolveDatabaseFile(const std::string& path, FailureSite openSite, FileCalls& calls);

// Whether a name stands at path (a link counts, whatever it leads to).
bool fileExists(const std::string& path, FileCalls& calls);
// The same where the answer decides whether a file is kept or a name taken: a look that fails
// otherwise than for want of the name is a failure at site, never a missing file.
bool nameStands(const std::string& path, FailureSite site, FileCalls& calls);
// The file path names in some letter case, whoever owns it; empty when there is none.
std::string existingInAnyCase(const std::string& path, FileCalls& calls);

// The file of a database with one of the extensions ".HDR", ".INX", ".DTA", resolved as above.
// One that is not there is named as the database's other files are, in their directory and
// their case (ADDRESS.INX beside ADDRESS.HDR, address.inx beside address.hdr), so that a file a
// command makes belongs with them; the name as given when there is none of them either.
std::string databaseFile(const std::string& name, const char* extension, FileCalls& calls);

// The three files of a database, named as databaseFile names them.
struct DatabaseFileNames {
  std::string header, index, data;
};
DatabaseFileNames databaseFileNames(const std::string& name, FileCalls& calls);

}  // namespace tablorix
