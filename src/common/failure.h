#pragma once
// A failure that no part of the program handles travels as a Failure to the one place that
// reports it: the error report in the editor, a message on standard error in the commands.
// This header is the table of failures: every site with the location the error report prints
// and the file it concerns, every code of the program's own with the reason it gives.
#include <string>

namespace tablorix {

// The file a failure concerns, by the part it plays.
enum class FileRole { Header, Index, Data, Terminal, Output, Input };

// A place where the program fails. It reads as its location, the number the error report prints
// ("Error 2 occurred at line 302"). A site may say more than a code of the program's own it
// fails with: then `reason` replaces the code's.
struct FailureSite {
  int location = 0;
  FileRole role = FileRole::Data;
  const char* reason = nullptr;
  constexpr operator int() const { return location; }
  constexpr bool operator==(const FailureSite& other) const { return location == other.location && role == other.role; }
};

// A failure's code: the errno of a failing system call, whose reason is the system's message,
// or one of the program's own below, with the reason it gives. It reads as its number.
struct FailureCode {
  int number = 0;
  const char* reason = nullptr;  // for the program's own codes
  constexpr FailureCode() = default;
  constexpr FailureCode(int systemError) : number(systemError) {}
  constexpr FailureCode(int own, const char* ownReason) : number(own), reason(ownReason) {}
  constexpr operator int() const { return number; }
};

struct Failure {
  FailureCode code;
  FailureSite location;
  std::string file;         // the path it concerns, where there is one
  std::string keptIn = {};  // FileReplaced: the files the changes were kept in, joined by " and "
};

[[noreturn]] inline void fail(FailureCode code, FailureSite location, const std::string& file = {}) {
  throw Failure{code, location, file};
}

namespace site {
inline constexpr FailureSite HeaderOpen{100, FileRole::Header}, HeaderRead{101, FileRole::Header},
    HeaderWidthMissing{102, FileRole::Header},
    HeaderWidthRange{103, FileRole::Header, "a width outside -32768..32767"};
inline constexpr FailureSite IndexOpen{200, FileRole::Index}, IndexRead{201, FileRole::Index},
    IndexWrite{202, FileRole::Index}, IndexNumberRange{203, FileRole::Index}, IndexSync{204, FileRole::Index},
    IndexLock{205, FileRole::Index};
inline constexpr FailureSite DataOpen{300, FileRole::Data}, DataRead{301, FileRole::Data},
    DataWrite{302, FileRole::Data}, DataRecordNumber{303, FileRole::Data}, DataSync{304, FileRole::Data};
// A record number below 1 in the index file; its location follows the data file's, as the
// error report has always printed it.
inline constexpr FailureSite IndexRecordNumber{305, FileRole::Index};
inline constexpr FailureSite OutputWrite{500, FileRole::Output};  // a command's results or messages cannot be written
inline constexpr FailureSite InputRead{600, FileRole::Input};     // a command's input file cannot be opened or read
}  // namespace site

namespace failure_code {
inline constexpr FailureCode OutOfRange{1001, "a record number outside -32768..32767"};
inline constexpr FailureCode BadRecordNumber{1002, "a record number below 1"};
inline constexpr FailureCode ItemMissing{1003, "the header ends after a field name, without its width"};
// A FIFO, a device or a directory where a file belongs.
inline constexpr FailureCode NotARegularFile{1004, "not a regular file"};
inline constexpr FailureCode UnsafeLink{1005, "symbolic link not owned by you or by the file's owner"};
// The name no longer leads to the file that is open.
inline constexpr FailureCode FileReplaced{1006, "replaced or removed while open, so not written"};
// An unfinished rewrite's journal, or the files of an unfinished pack, that another user left.
inline constexpr FailureCode ForeignJournal{
    1007, "journal of a rewrite cut short, owned by neither you nor the index's owner"};
inline constexpr FailureCode ForeignPack{
    1008, "file of a pack cut short, owned by neither you nor the index's owner, so not taken: if no one you trust "
          "packed the database, remove it; else its owner finishes the pack with tablorix --repair"};
// A name where the program makes a file of its own that holds what it did not leave there: a
// file of another user, or something other than a plain file.
inline constexpr FailureCode ForeignFile{
    1009, "stands where a file of the program's own is made, and the program did not leave it there (another "
          "user's, or not a plain file), so not touched: remove it, then run the command again"};
// A name found only in another letter case, in a directory others may write to.
inline constexpr FailureCode ForeignCaseMatch{1011, "found only in another letter case, and owned by another user"};
// What an import or a --create cut short left to undo, made by another user.
inline constexpr FailureCode ForeignIntent{
    1012, "intent of an import or a --create cut short, owned by neither you nor the index's owner"};
// A database file under a symbolic link that a change would write anew: renamed over, the new
// file would take the link's place, not the place of the file it leads to.
inline constexpr FailureCode LinkReplaced{
    1013, "a symbolic link, which the file written anew would replace instead of the file it leads to: give the "
          "command the database's name where its files are"};
}  // namespace failure_code

// Why the failure happened, in words: the system's message, or the program's own for its codes;
// then where the changes were kept, if they were.
std::string failureReason(const Failure& f);
// What a Unix user reads on standard error about the file a failure concerns: the file and the
// reason, "SALES.HDR: No such file or directory"; empty when the failure names no file.
std::string failureFileMessage(const Failure& f);

}  // namespace tablorix
