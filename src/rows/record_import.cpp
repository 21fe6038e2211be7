#include "rows/record_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_journal.h"
#include "dbfiles/index_repair.h"
#include "dbfiles/intent_file.h"
#include "dbfiles/kept_copy.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

std::string characterName(char32_t u) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
  std::string shown;
  appendUtf8(shown, u);
  return std::string(code) + " \"" + shown + "\"";
}

// The character at 1-based position `position` of a UTF-8 text.
char32_t characterAt(std::string_view utf8, int position) {
  size_t at = 0;
  for (int k = 1; k < position; ++k) at += decodeUtf8(utf8, at).length;
  return decodeUtf8(utf8, at).codePoint;
}

std::string csvFaultText(CsvFault f) {
  switch (f) {
    case CsvFault::kUnterminatedQuote: return "a quoted value runs to the end of the file";
    case CsvFault::kQuoteInUnquotedField: return "a quote inside a value that does not begin with one";
    case CsvFault::kTextAfterClosingQuote: return "text after the closing quote of a value";
    case CsvFault::kNone: break;
  }
  return {};
}

// The reasons a value is refused that the conversion finds. A control character has no byte in
// any code page (bytes 1-31 show PC graphics), so only a value that does not convert can hold
// one; it is named before a fault of the UTF-8 or of the code page wherever it stands.
std::string unconvertibleText(const CodePage& cp, std::string_view value, const Utf8Conversion& c) {
  const auto control =
      std::find_if(value.begin(), value.end(), [](char k) { return k == '\t' || k == '\r' || k == '\n' || k == '\0'; });
  if (control != value.end()) {
    const char k = *control;
    return std::string(k == '\t' ? "a tab" : k == '\0' ? "a NUL character" : "a line end") +
           " inside the value, which a field cannot hold";
  }
  if (c.outcome == FromUtf8Outcome::kMalformed) return "not UTF-8 at character " + std::to_string(c.position);
  return "character " + std::to_string(c.position) + ", " + characterName(characterAt(value, c.position)) +
         ", is not in code page " + std::to_string(cp.number);
}

struct RowReader {
  const FieldTable& fields;
  const CodePage& cp;
  const ImportOptions& options;
  std::vector<Text> names;   // the fields' names as a header row gives them
  std::vector<int> columns;  // the field of each column

  std::optional<ImportFault> mapColumns(int line, std::span<const std::string_view> header) {
    std::vector<bool> taken(names.size(), false);
    for (size_t c = 0; c < header.size(); ++c) {
      const Text name = trimBlanks(header[c]);
      const std::string at = "column " + std::to_string(c + 1) + ": ";
      bool known = false;
      size_t field = 0;
      for (size_t i = 0; i < names.size(); ++i) {
        if (!equalIgnoringCase(names[i], name)) continue;
        known = true;
        if (!taken[i]) {
          field = i + 1;
          break;
        }
      }
      if (field == 0)
        return ImportFault{line, at + (known ? "the field \"" + name + "\" is named twice"
                                             : "\"" + name + "\" is not a field of the database")};
      taken[field - 1] = true;
      columns.push_back(static_cast<int>(field));
    }
    return std::nullopt;
  }

  // Converts the row's values straight into their fields of the record, which holds blanks.
  std::optional<ImportFault> convert(int line, std::span<const std::string_view> values, std::span<char> record) {
    if (values.size() != columns.size())
      return ImportFault{line, std::to_string(values.size()) + " values, " +
                                   std::to_string(columns.size()) + " expected"};
    for (size_t c = 0; c < columns.size(); ++c) {
      const int field = columns[c];
      const std::string_view value = values[c];
      const auto at = [&] { return "column " + std::to_string(c + 1) + " (" + names[static_cast<size_t>(field - 1)] + "): "; };
      // Trailing blanks are no part of a field's value; they are blanks in every code page.
      const std::string_view kept = trimTrailingBlanks(value);
      const FieldDef& f = fieldAt(fields, field);
      const std::span<char> place = record.subspan(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width));
      const Utf8Conversion converted = convertFromUtf8(cp, kept, place);
      if (converted.outcome != FromUtf8Outcome::kConverted)
        return ImportFault{line, at() + unconvertibleText(cp, value, converted)};
      if (converted.length > place.size() && !options.truncate)
        return ImportFault{line, at() + "a value of " + std::to_string(converted.length) +
                                     " characters; the field holds " + std::to_string(f.width)};
      // Adding would store it all the same, as a record that reads as deleted.
      if (field == 1 && converted.length > 0 && !place.empty() && place[0] == kDeletedMarker)
        return ImportFault{line, at() + "begins with \"/\", which would make the record read as deleted"};
    }
    return std::nullopt;
  }
};

// What the rows take at most: one for each line, as many as the index has room for.
size_t rowsAtMost(std::string_view contents, int room) {
  const size_t most = static_cast<size_t>(std::max(room, 0));
  size_t lines = 1;
  for (size_t at = contents.find('\n'); at != std::string_view::npos && lines < most; at = contents.find('\n', at + 1))
    ++lines;
  return std::min(lines, most);
}

}  // namespace

int importRoom(const IndexTable& index) { return std::max(0, kIndexLoadLimit - index.endPos); }

ImportRows readImportRows(const FieldTable& fields, const CodePage& cp, std::string_view contents,
                          const ImportOptions& options, int room) {
  ImportRows out;
  RowReader reader{fields, cp, options, exportedFieldNames(fields, cp), {}};
  if (!options.header)
    for (int i = 1; i <= fields.count; ++i) reader.columns.push_back(i);
  bool headerRead = !options.header;
  const auto refuse = [&out](int line, std::string text) {
    out.fault = ImportFault{line, std::move(text)};
    out.count = 0;
    out.records.clear();
    return out;
  };
  const size_t length = static_cast<size_t>(fields.recordLength);
  out.records.reserve(rowsAtMost(contents, room) * length);  // the records are built in place in it
  CsvReader csv(contents, *options.format);
  while (csv.next()) {
    if (!headerRead) {
      headerRead = true;
      if (const auto fault = reader.mapColumns(csv.line(), csv.fields())) return refuse(fault->line, fault->text);
      continue;
    }
    if (out.count == room)
      return refuse(csv.line(), "the index has room for " + std::to_string(room) + " more records (" +
                                    std::to_string(kIndexLoadLimit - 1) + " in all)");
    out.records.append(length, ' ');  // the fields not named and the trailing blank
    const std::span<char> record = std::span<char>(out.records).subspan(out.records.size() - length);
    if (const auto fault = reader.convert(csv.line(), csv.fields(), record)) return refuse(fault->line, fault->text);
    ++out.count;
  }
  if (csv.fault() != CsvFault::kNone)
    return refuse(csv.faultLine(), "character " + std::to_string(csv.faultColumn()) + ": " + csvFaultText(csv.fault()));
  if (!headerRead) return refuse(1, "no header row naming the fields");
  return out;
}

namespace {

// Each row's entry appended to the index, keyed from its record, numbered from first on.
void appendEntriesOf(Database& db, const ImportRows& rows, int first) {
  const size_t length = static_cast<size_t>(db.fields.recordLength);
  WorkingTexts keys;
  for (int r = 0; r < rows.count; ++r) {
    const int position = appendIndexEntry(db.index, first + r);
    keyTextsOf(db.fields, std::string_view(rows.records).substr(static_cast<size_t>(r) * length, length), keys);
    setEntryKeys(db.index, position, db.fields, keys);
  }
}

bool completeJournalStands(const RecordFile& indexFile) {
  try {
    return readJournal(indexFile).state == JournalState::Complete;
  } catch (const Failure&) {
    return false;
  }
}

enum class TakenBack { Done, LeftToNextOpen, ImportStands };

// After a failure before the commit point: no journal, then the data file as it was, then no
// intent, each only once the one before is sure. What cannot be done is left to the next
// opener, whom the intent tells what to undo; a complete journal that cannot be removed makes
// the import stand, and the next opener completes it.
TakenBack takeBack(Database& db, RecordFile& intent, long oldLength) {
  try {
    removeJournal(db.indexFile);
  } catch (const Failure&) {
    return completeJournalStands(db.indexFile) ? TakenBack::ImportStands : TakenBack::LeftToNextOpen;
  }
  try {
    // A data file the import was to make goes, whether or not its open came through; one
    // that stood before can only have been written once opened for writing.
    if (oldLength < 0) {
      if (db.dataFile.calls->unlink(db.dataFile.path.c_str()) != 0 && errno != ENOENT)
        fail(errno, site::DataWrite, db.dataFile.path);
    } else if (db.dataFile.writable && fileLength(db.dataFile) > oldLength) {
      setFileLength(db.dataFile, oldLength);
      syncRecordFile(db.dataFile);
    }
    removeIntent(intent);
  } catch (const Failure&) {
    return TakenBack::LeftToNextOpen;
  }
  return TakenBack::Done;
}

}  // namespace

ImportWritten appendImportedRows(Database& db, const std::string& name, const ImportRows& rows) {
  ImportWritten written;
  if (rows.count == 0) return written;
  openDataFile(db, name, true);
  const long oldLength = db.dataFile.missing ? -1 : fileLength(db.dataFile);
  const int first = newRecordNumber(db.index, recordsHeld(db.dataFile), rows.count);
  if (first == 0) {
    written.noNumbers = true;
    return written;
  }
  RecordFile intent = writeIntent(db.dataFile.path, Intent{Intent::Run::Import, oldLength},
                                  db.dataFile.missing ? db.indexFile.path : db.dataFile.path, *db.indexFile.calls);
  const Text& records = rows.records;
  try {
    openDataFile(db, name);
    checkBeforeWrite(db.dataFile, first, records);
    writeRecordsAt(db.dataFile, first, records);
    // The disk starts on the records while the entries are made; the sync waits for the rest.
    startWriteBack(db.dataFile, recordOffset(db.dataFile, first), static_cast<long>(records.size()));
    appendEntriesOf(db, rows, first);
    syncRecordFile(db.dataFile);
    writeIndexJournal(db.indexFile, db.index);  // the commit point
  } catch (const Failure& f) {
    if (takeBack(db, intent, oldLength) != TakenBack::ImportStands) throw;
    written.afterCommit = f;
    return written;
  }
  try {
    // The intent goes first: a journal left without it is finished by the next opener, an
    // intent left without a journal would have the import undone.
    removeIntent(intent);
    copyIndexJournal(db.indexFile, db.index);
  } catch (const Failure& f) {
    written.afterCommit = f;
  }
  return written;
}

const CsvFormat& importFormatOf(const std::string& fileName, std::string_view contents) {
  const auto endsWith = [&](std::string_view suffix) {
    return fileName.size() >= suffix.size() && equalIgnoringCase(fileName.substr(fileName.size() - suffix.size()), suffix);
  };
  if (endsWith(".tsv") || endsWith(".tab")) return kTsv;
  if (endsWith(".csv")) return kCsv;
  const std::string_view firstLine = contents.substr(0, contents.find_first_of("\r\n"));
  return firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos ? kTsv : kCsv;
}

}  // namespace tablorix
