#pragma once
// The data file NAME.DTA and the one RecordImage held in memory.
#include "common/text.h"
#include "dbfiles/record_file.h"

namespace tablorix {

struct Program;

struct RecordImage {
  Text text;         // recordLength characters: the record last read or written
  RecordFile file;   // the data file, open while the database is
};

void openDataFile(Program& p, const Text& name);
void readRecord(Program& p, int n);
// Records first..first + count - 1, end to end, in one read; the image is left alone.
Text readRecords(Program& p, int first, int count);
void writeRecord(Program& p, int n, const Text& text);
void writeDeletedRecord(Program& p, int n);
// Working texts 1..count of the browse state from the image.
void splitRecord(Program& p);
// The working texts joined into recordLength - 1 characters.
Text joinFields(const Program& p);

}  // namespace tablorix
