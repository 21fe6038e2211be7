#pragma once
// A failure that no part of the program handles travels as a Failure to the one place that
// prints the error report. The code is the errno of a failing system call, or one of the
// codes below; the location names the failure site, and the file the path it concerns, where
// there is one.
#include <string>

namespace tablorix {

struct Failure {
  int code = 0;
  int location = 0;
  std::string file;
  std::string keptIn = {};  // FileReplaced: the files the changes were kept in, joined by " and "
};

[[noreturn]] inline void fail(int code, int location, const std::string& file = {}) {
  throw Failure{code, location, file};
}

// Codes of failures that are not system errors.
namespace failure_code {
inline constexpr int OutOfRange = 1001;    // a number outside -32768..32767
inline constexpr int BadRecordNumber = 1002;  // a record number below 1
inline constexpr int ItemMissing = 1003;   // a header that ends after a name item
inline constexpr int NotARegularFile = 1004;  // a FIFO, a device or a directory where a file belongs
inline constexpr int UnsafeLink = 1005;    // a symbolic link owned by another user than the file's
inline constexpr int FileReplaced = 1006;  // the name no longer leads to the file that is open
inline constexpr int ForeignJournal = 1007;  // an unfinished rewrite's journal another user left
inline constexpr int ForeignPack = 1008;     // the files of an unfinished pack another user left
}  // namespace failure_code

// Failure sites, the location the error report prints.
namespace site {
inline constexpr int HeaderOpen = 100, HeaderRead = 101, HeaderWidthMissing = 102,
                     HeaderWidthRange = 103;
inline constexpr int IndexOpen = 200, IndexRead = 201, IndexWrite = 202, IndexNumberRange = 203,
                     IndexSync = 204, IndexLock = 205;
inline constexpr int DataOpen = 300, DataRead = 301, DataWrite = 302, DataRecordNumber = 303,
                     DataSync = 304;
inline constexpr int IndexRecordNumber = 305;
inline constexpr int OutputWrite = 500;    // a command's results or messages cannot be written
}  // namespace site

}  // namespace tablorix
