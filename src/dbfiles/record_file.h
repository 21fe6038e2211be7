#pragma once
// A file of fixed-length records numbered from 1; record n at bytes (n-1)*length to n*length-1.
#include <cerrno>
#include <string>

#include "common/text.h"

namespace tablorix {

// Tests only: makes one write or sync system call of a file misbehave, to check what a failing
// disk, or a crash part-way through, leaves behind. The program never sets one.
struct FaultPlan {
  enum class Outcome { Fails, ShortCount, Crash };
  int write = 0;           // the write call (counted from 1) that misbehaves; 0: none
  long writtenBytes = 0;   // of that call, the bytes that reach the file
  Outcome outcome = Outcome::Fails;  // then: fails with error, returns the short count, or crashes
  int sync = 0;            // the sync call (counted from 1) that fails with error; 0: none
  int error = EIO;         // errno of the failing write or sync
  int writes = 0;          // calls made so far
  int syncs = 0;
};

// Tests only: what a planned crash throws; nothing after the write runs, not even the clean-up
// of a failing write.
struct SimulatedCrash {};

struct RecordFile {
  int fd = -1;
  int recordLength = 0;
  std::string path;  // the name the file was opened under
  int site = 0;      // failure-site base: open, read and write failures report site, +1, +2
  FaultPlan* faults = nullptr;  // tests only
};

// Opens the file for reading and writing, creating it empty (mode 0666 less the umask) when
// absent; a failure ends in the error report at the given sites (open, read, write: site,
// site + 1, site + 2; a record number below 1 and a failing sync at the file's own sites).
void openRecordFile(RecordFile& f, const std::string& path, int recordLength, int site);
// Characters beyond the end of the file read as code 0. A number below 1 is a failure.
Text readRecordAt(RecordFile& f, long n);
// Reads records first..first+count-1 in one go (the index load).
Text readRecordsAt(RecordFile& f, long first, long count);
// Writes text, left-justified to recordLength characters, as record n, extending the file as
// needed. A write that fails part-way past the old end takes its part back.
void writeRecordAt(RecordFile& f, long n, const Text& text);
// Writes consecutive records from first on in one go; text holds whole records.
void writeRecordsAt(RecordFile& f, long first, const Text& text);
// Makes what was written reach stable storage.
void syncRecordFile(RecordFile& f);
void closeRecordFile(RecordFile& f);
bool isOpen(const RecordFile& f);

}  // namespace tablorix
