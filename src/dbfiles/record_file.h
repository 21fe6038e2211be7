#pragma once
// A file of fixed-length records numbered from 1; record n at bytes (n-1)*length to n*length-1.
#include <string>

#include "common/text.h"

namespace tablorix {

struct RecordFile {
  int fd = -1;
  int recordLength = 0;
  std::string path;  // the name the file was opened under
  int site = 0;      // failure-site base: open, read and write failures report site, +1, +2
};

// Opens the file for reading and writing, creating it empty when absent; a failure ends in
// the error report at the given sites (open, read, write: site, site + 1, site + 2).
void openRecordFile(RecordFile& f, const std::string& path, int recordLength, int site);
// Characters beyond the end of the file read as code 0. A number below 1 is a failure.
Text readRecordAt(RecordFile& f, long n);
// Reads records first..first+count-1 in one go (the index load).
Text readRecordsAt(RecordFile& f, long first, long count);
// Writes text (exactly recordLength characters) as record n, extending the file as needed.
void writeRecordAt(RecordFile& f, long n, const Text& text);
// Makes what was written reach stable storage.
void syncRecordFile(RecordFile& f);
void closeRecordFile(RecordFile& f);
bool isOpen(const RecordFile& f);

}  // namespace tablorix
