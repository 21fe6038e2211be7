#pragma once
// A file of fixed-length records numbered from 1; record n at bytes (n-1)*length to n*length-1.
#include <span>
#include <string>

#include "common/file_descriptor.h"
#include "common/text.h"
#include "dbfiles/file_calls.h"

namespace tablorix {

// Which file of the database a record file is: its failures report that file's sites.
enum class FileRole { Index, Data };

struct RecordFile {
  FileDescriptor fd;
  int recordLength = 0;
  std::string path;  // the name the file was opened under
  FileRole role = FileRole::Data;
  FileCalls* calls = &systemFileCalls();
  bool missing = false;  // opened for reading where no file was: reads as empty
};

// Opens the file for reading and writing, creating it empty (mode 0666 less the umask) when
// absent, its directory entry synced. A failure ends in the error report at the role's sites.
RecordFile openRecordFile(const std::string& path, int recordLength, FileRole role,
                          FileCalls& calls = systemFileCalls());
// Opens the file for reading only; a missing file is not created and reads as an empty one.
RecordFile openRecordFileForReading(const std::string& path, int recordLength, FileRole role);
// Characters beyond the end of the file read as code 0. A number below 1 is a failure.
Text readRecordAt(const RecordFile& f, long n);
// Reads records first..first+count-1 in one go.
Text readRecordsAt(const RecordFile& f, long first, long count);
// The same into a buffer of whole records (the index load reads straight into its table).
void readRecordsInto(const RecordFile& f, long first, std::span<char> out);
// Writes text, left-justified to recordLength characters, as record n, extending the file as
// needed. A write that fails part-way past the old end takes its part back.
void writeRecordAt(RecordFile& f, long n, const Text& text);
// Writes consecutive records from first on in one go; text holds whole records.
void writeRecordsAt(RecordFile& f, long first, const Text& text);
// Makes what was written reach stable storage.
void syncRecordFile(RecordFile& f);
void closeRecordFile(RecordFile& f);
// Whether the file is open, or stands for a missing one that reads as empty.
bool isOpen(const RecordFile& f);

}  // namespace tablorix
