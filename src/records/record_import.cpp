/*
 * Turns the contents of a CSV or TSV file into fixed-length records and adds them to an open
 * database. readImportRows cuts the contents into pieces, parses them one after another and has a
 * RowReader match columns to fields and convert the values; the first fault empties the result, so
 * a file is taken whole or refused. appendImportedRows writes the records to the data file before
 * it rewrites the index file, and takes the data back if the index file still has its old end.
 * importRoom works out how many records still fit, and importFormatOf picks the format.
 */
#include "records/record_import.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_repair.h"
#include "dbfiles/index_file.h"
#include "dbfiles/record_image.h"
#include "records/record_export.h"

namespace tablorix {

namespace {

std::string number(long n) { return std::to_string(n); }

// Folds A to Z alone. The bytes of a multi-byte UTF-8 character are 0x80 or above and pass
// unchanged, so "Ä" and "ä" stay different names.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

Text trimmed(std::string_view t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return Text(t.substr(first, t.find_last_not_of(' ') - first + 1));
}

bool sameName(const Text& a, const Text& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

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

struct RowReader {
  const FieldTable& fields;
  const CodePage& cp;
  const ImportOptions& options;
  std::vector<Text> names;   // the fields' names as a header row gives them
  std::vector<int> columns;  // the field of each column

  std::optional<ImportFault> mapColumns(const CsvRecord& header) {
    std::vector<bool> taken(names.size(), false);
    for (size_t c = 0; c < header.fields.size(); ++c) {
      const Text name = trimmed(header.fields[c]);
      const std::string at = "column " + number(static_cast<long>(c) + 1) + ": ";
      bool known = false;
      size_t field = 0;
      // Fields may share a label, so the search goes on past a taken one. With two fields labelled
      // "Phone", the first such column gets the lower field, the second the other, and a third is
      // refused as named twice.
      for (size_t i = 0; i < names.size(); ++i) {
        if (!sameName(names[i], name)) continue;
        known = true;
        if (!taken[i]) {
          field = i + 1;
          break;
        }
      }
      if (field == 0)
        return ImportFault{header.line, at + (known ? "the field \"" + name + "\" is named twice"
                                                    : "\"" + name + "\" is not a field of the database")};
      taken[field - 1] = true;
      columns.push_back(static_cast<int>(field));
    }
    return std::nullopt;
  }

  // Sets texts at the numbers of the fields that have a column and leaves the rest as they were.
  // The width and the deletion mark are judged on the converted bytes, after trailing blanks and a
  // permitted cut are gone.
  std::optional<ImportFault> convert(const CsvRecord& r, WorkingTexts& texts) {
    if (r.fields.size() != columns.size())
      return ImportFault{r.line, number(static_cast<long>(r.fields.size())) + " values, " +
                                     number(static_cast<long>(columns.size())) + " expected"};
    for (size_t c = 0; c < columns.size(); ++c) {
      const int field = columns[c];
      const std::string& value = r.fields[c];
      const auto at = [&] { return "column " + number(static_cast<long>(c) + 1) + " (" + names[static_cast<size_t>(field - 1)] + "): "; };
      // A quoted CSV value or an undone TSV escape can bring these characters in, so the parser
      // accepting a row does not rule them out.
      const auto control = std::find_if(value.begin(), value.end(), [](char k) {
        return k == '\t' || k == '\r' || k == '\n' || k == '\0';
      });
      if (control != value.end()) {
        const char k = *control;
        return ImportFault{r.line, at() + (k == '\t' ? "a tab" : k == '\0' ? "a NUL character" : "a line end") +
                                       " inside the value, which a field cannot hold"};
      }
      FromUtf8Result converted = fromUtf8(cp, value);
      if (converted.outcome == FromUtf8Outcome::kMalformed)
        return ImportFault{r.line, at() + "not UTF-8 at character " + number(converted.position)};
      if (converted.outcome == FromUtf8Outcome::kNotInCodePage)
        return ImportFault{r.line, at() + "character " + number(converted.position) + ", " +
                                       characterName(characterAt(value, converted.position)) + ", is not in code page " +
                                       number(cp.number)};
      Text bytes = std::move(converted.bytes);
      while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
      const int width = fieldAt(fields, field).width;
      // The width counts code page bytes, not UTF-8 bytes: in a single-byte code page "é" counts
      // one, though the file holds two. Five letters and three trailing blanks fit a field of 5.
      if (static_cast<int>(bytes.size()) > width) {
        if (!options.truncate)
          return ImportFault{r.line, at() + "a value of " + number(static_cast<long>(bytes.size())) +
                                         " characters; the field holds " + number(width)};
        bytes.resize(static_cast<size_t>(width));
      }
      // Adding would store it all the same, as a record that reads as deleted.
      if (field == 1 && !bytes.empty() && bytes[0] == kDeletedMarker)
        return ImportFault{r.line, at() + "begins with \"/\", which would make the record read as deleted"};
      texts[static_cast<size_t>(field)] = std::move(bytes);
    }
    return std::nullopt;
  }
};

}  // namespace

// The end marker stands at endPos, so endPos - 1 entries are in use out of at most kIndexLoadLimit
// - 1; the difference is what is left, never below 0.
int importRoom(const IndexTable& index) { return std::max(0, kIndexLoadLimit - index.endPos); }

namespace {

// The contents are read a piece at a time, so that the records of one piece are given up before
// the next is read: pieces of about this size that end after a line end outside quotes (quotes
// pair up in CSV, doubled ones too, so a piece ends where its quotes are even).
constexpr size_t kPieceSize = 1 << 18;

// Goes from quote to quote, flipping quoted at each, until a line end at or past target comes
// before the next quote. If a quote stays open, the rest becomes one piece. In TSV quotes are
// plain data, but a miscount there only moves the cut to another line end, and a raw line end
// always ends a TSV record.
size_t pieceEnd(std::string_view s, size_t from) {
  const size_t target = from + kPieceSize;
  if (s.size() <= target) return s.size();
  bool quoted = false;
  for (size_t at = from;;) {
    const size_t quote = std::min(s.find('"', at), s.size());
    if (!quoted && quote > target) {
      const size_t lineEnd = s.find_first_of("\r\n", std::max(at, target));
      // A CRLF must not be split: lineEndsIn would count its CR in this piece and its LF again in
      // the next.
      if (lineEnd < quote) return lineEnd + (s.substr(lineEnd, 2) == "\r\n" ? 2 : 1);
    }
    if (quote == s.size()) return s.size();
    quoted = !quoted;
    at = quote + 1;
  }
}

// Line ends as the reader counts them: CRLF, LF or a lone CR.
int lineEndsIn(std::string_view piece) {
  int n = static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
  // Adds each CR that no LF follows: "a\r\nb\rc\n" has two LFs and one lone CR, which makes 3.
  for (size_t cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r', cr + 1))
    if (cr + 1 == piece.size() || piece[cr + 1] != '\n') ++n;
  return n;
}

}  // namespace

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
  const size_t lines = static_cast<size_t>(std::count(contents.begin(), contents.end(), '\n')) + 1;
  // An estimate only, held to room so that a long file does not reserve space for rows that would
  // be refused. Lone CRs are not counted, and the text then grows as needed.
  out.records.reserve(std::min(lines, static_cast<size_t>(std::max(room, 0))) * static_cast<size_t>(fields.recordLength));
  WorkingTexts texts;
  int firstLine = 1;  // of the piece
  for (size_t from = 0; from < contents.size();) {
    const size_t end = pieceEnd(contents, from);
    const std::string_view piece = contents.substr(from, end - from);
    CsvContents csv = readCsv(piece, *options.format);
    for (CsvRecord& r : csv.records) {
      r.line += firstLine - 1;
      if (!headerRead) {
        headerRead = true;
        if (const auto fault = reader.mapColumns(r)) return refuse(fault->line, fault->text);
        continue;
      }
      if (out.count == room)
        return refuse(r.line, "the index has room for " + number(room) + " more records (" +
                                  number(kIndexLoadLimit - 1) + " in all)");
      // convert skips fields without a column, which would otherwise keep the previous row's text.
      for (Text& t : texts) t.clear();
      if (const auto fault = reader.convert(r, texts)) return refuse(fault->line, fault->text);
      out.records += joinFields(fields, texts);
      // Each row has to come to exactly recordLength bytes, since appendImportedRows finds row r
      // at r * recordLength.
      out.records += ' ';
      ++out.count;
    }
    // Looked at after the records before the fault, so that whatever is wrong earlier in the piece
    // is reported first.
    if (csv.fault != CsvFault::kNone)
      return refuse(csv.line + firstLine - 1, "character " + number(csv.column) + ": " + csvFaultText(csv.fault));
    firstLine += lineEndsIn(piece);
    from = end;
  }
  // Reached when a header is expected but the contents are empty or hold blank lines alone.
  if (!headerRead) return refuse(1, "no header row naming the fields");
  return out;
}

void appendImportedRows(Database& db, const ImportRows& rows) {
  if (rows.count == 0) return;
  // Taken before the loop adds entries: this is the end marker's position, where the first new
  // record goes.
  const int first = db.index.endPos;
  const size_t length = static_cast<size_t>(db.fields.recordLength);
  WorkingTexts keys;
  for (int r = 0; r < rows.count; ++r) {
    const int position = appendIndexEntry(db.index);
    keyTextsOf(db.fields, std::string_view(rows.records).substr(static_cast<size_t>(r) * length, length), keys);
    setEntryKeys(db.index, position, db.fields, keys);
  }
  const Text& records = rows.records;
  // What the records overwrite, when the data file runs on past the end marker's record.
  const long oldLength = fileLength(db.dataFile);
  const long from = static_cast<long>(first - 1) * static_cast<long>(length);
  // With 100-byte records and first at 5, from is 400. A data file of 450 bytes then loses 50 of
  // them to the new records, and one of 400 or fewer loses none.
  const size_t overwrittenBytes = static_cast<size_t>(std::clamp(oldLength - from, 0L, static_cast<long>(records.size())));
  const Text overwritten =
      overwrittenBytes > 0 ? readRecordsAt(db.dataFile, first, static_cast<long>(rows.count)).substr(0, overwrittenBytes)
                           : Text();
  // The order matters: the records are written and synced before an index that names them replaces
  // the old one.
  try {
    writeRecordsAt(db.dataFile, first, records);
    syncRecordFile(db.dataFile);
    rewriteIndexFile(db.indexFile, db.index);
  } catch (const Failure&) {
    // The rewrite turns the old end marker's slot into the first new entry last of all.
    if (readRecordAt(db.indexFile, first)[0] == kEndMarker) {
      // The old index still holds, so the data file gets its former bytes back and is then cut to
      // its former length. Once the first new entry is in place the records belong to the index
      // and must stay.
      if (!overwritten.empty()) writeRecordsAt(db.dataFile, first, overwritten);
      [[maybe_unused]] const int ignored = ftruncate(db.dataFile.fd.get(), oldLength);  // the first failure is reported
      syncRecordFile(db.dataFile);
    }
    throw;
  }
}

const CsvFormat& importFormatOf(const std::string& fileName, std::string_view contents) {
  const auto endsWith = [&](std::string_view suffix) {
    return fileName.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), fileName.end() - static_cast<long>(suffix.size()),
                      [](char x, char y) { return lowered(x) == lowered(y); });
  };
  if (endsWith(".tsv") || endsWith(".tab")) return kTsv;
  if (endsWith(".csv")) return kCsv;
  // Without a known suffix the first line decides: "a\tb" is TSV, while "a\tb,c", a line with
  // neither character and empty contents are CSV.
  const std::string_view firstLine = contents.substr(0, contents.find_first_of("\r\n"));
  return firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos ? kTsv : kCsv;
}

}  // namespace tablorix
