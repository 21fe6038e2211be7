#pragma once
// The data file NAME.DTA, its records and the working texts a record is split into.
#include "common/text.h"
#include "dbfiles/field_table.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// The one data record held in memory: the record last read or written.
struct RecordImage {
  Text text;  // recordLength characters
};

Text readDataRecord(const RecordFile& data, int n);
// Record n (from 1) of a data file's bytes, of `length` characters: a last partial record, or
// one past the end of the file, read on as code 0 in `padded`.
std::string_view recordIn(std::string_view data, long n, int length, Text& padded);
// Writes text, left-justified to the record length, as record n, once checked as every write of
// the database is (checkBeforeWrite), and syncs it; returns the record as written.
Text writeDataRecord(RecordFile& data, int n, const Text& text);
Text writeDeletedRecord(RecordFile& data, int n);
// The working texts 1..count from a record: each field's characters, padded to its width.
void splitRecord(const FieldTable& fields, const Text& record, WorkingTexts& texts);
// The working texts joined into recordLength - 1 characters.
Text joinFields(const FieldTable& fields, const WorkingTexts& texts);

}  // namespace tablorix
