#pragma once
// A file of fixed-length records numbered from 1; record n at bytes (n-1)*length to n*length-1.
#include <span>
#include <string>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/checked_open.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/file_handle.h"

namespace tablorix {

// The failure sites of a record file by its role (Index, or Data for every other file): where
// its opens, reads, writes, record numbers below 1 and syncs fail.
struct FileSites {
  FailureSite open, read, write, recordNumber, sync;
};
FileSites sitesOf(FileRole role);

struct RecordFile {
  FileHandle fd;
  int recordLength = 0;
  std::string path;  // the name the file was opened under
  FileRole role = FileRole::Data;
  FileCalls* calls = nullptr;  // those it was opened through
  bool missing = false;  // opened where no file was, and none made: reads as empty
  bool writable = false;  // opened for reading and writing
  FileIdentity identity;  // the file opened, which the path must still lead to when it is written
  bool nameUnsynced = false;  // made, and its name not yet synced into its directory
  // For the data file, the index file whose lock keeps other copies of the program out: its
  // name too must still lead to the file locked.
  std::string lockPath;
  FileIdentity lockIdentity;
};

// The opens check the file first (see openCheckedFile); a failure ends in the error report at
// the role's sites.
// Opens the file for reading and writing, creating it empty (mode 0666 less the umask) when
// absent, its directory entry synced.
RecordFile openRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls);
// Opens the file for reading and writing; a missing file is not created: it comes back marked
// missing, and closed.
RecordFile openExistingRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls);
// Opens the file for reading only; a missing file is not created and reads as an empty one.
RecordFile openRecordFileForReading(const std::string& path, int recordLength, FileRole role, FileCalls& calls);
// Creates a new file under path, where no name may stand yet, for reading and writing, its
// directory entry synced. A file made by an open that then fails is removed again.
RecordFile createRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls);
// The same for a file that need not outlast a crash: its directory entry is not synced.
RecordFile createScratchFile(const std::string& path, FileRole role, FileCalls& calls);
// The byte record n begins at. A number below 1 is a failure.
long recordOffset(const RecordFile& f, long n);
// Characters beyond the end of the file read as code 0. A number below 1 is a failure.
Text readRecordAt(const RecordFile& f, long n);
// Reads records first..first+count-1 in one go.
Text readRecordsAt(const RecordFile& f, long first, long count);
// The same into a buffer of whole records (the index load reads straight into its table).
void readRecordsInto(const RecordFile& f, long first, std::span<char> out);
// The file's length as every reader takes it: up to the end of its last record that holds
// anything but end-of-file marks (kEndOfFileMark), which DOS programs append after a data file's
// last record or after an index. The next record is written where the marks stand. A file of
// record length 0 or less is taken as long as it is.
long contentLength(const RecordFile& f);
// The bytes of end-of-file marks after the records, which contentLength leaves out.
long endOfFileMarks(const RecordFile& f);
// Every byte of the file up to its end-of-file marks, at most limit of them.
Text readWholeFile(const RecordFile& f, long limit);
// The whole records the file holds before its end-of-file marks.
long wholeRecords(const RecordFile& f);
// The records the file holds, a last partial one included: the number after the last of them
// is the first that no record has.
long recordsHeld(const RecordFile& f);
// The writes. They write what they are given and nothing else: whether the file may be written
// at all (see checkBeforeWrite in kept_copy.h) is their callers' to check. A file opened for
// reading only fails with EBADF.
// Writes text, left-justified to recordLength characters, as record n, extending the file as
// needed. A write that fails part-way past the old end takes its part back.
void writeRecordAt(RecordFile& f, long n, const Text& text);
// Writes consecutive records from first on in one go; text holds whole records.
void writeRecordsAt(RecordFile& f, long first, std::string_view text);
// Writes bytes from the start of the file on, whatever its record length.
void writeFromStart(RecordFile& f, std::string_view bytes);
// Cuts the file, or extends it with code 0, to length bytes.
void setFileLength(RecordFile& f, long length);
// Starts the writing back of the bytes from offset on, count of them, to be waited for by the
// next sync; only a hint, which fails with nothing.
void startWriteBack(RecordFile& f, long offset, long count);
// Makes what was written reach stable storage.
void syncRecordFile(RecordFile& f);
// A file created or removed is only as durable as its directory's entry: syncs the directory
// that holds path.
void syncDirectoryOf(FileCalls& calls, const std::string& path, FileRole role);
void closeRecordFile(RecordFile& f);
// Whether the file is open, or stands for a missing one that reads as empty.
bool isOpen(const RecordFile& f);

}  // namespace tablorix
