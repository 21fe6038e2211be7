// --import[=FORMAT] NAME FILE [--no-header] [--truncate] [--translit] [--delimiter=C]
// [--encoding=NAME] [--join-lines] [--ignore-unknown]: the rows of a CSV, TSV or JSON file added
// as records, all or none.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/transliteration.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "common/utf8.h"
#include "rows/input_file.h"
#include "rows/input_text.h"
#include "rows/json_rows.h"
#include "rows/record_export.h"
#include "rows/record_import.h"
#include "control/commands/command_backups.h"
#include "control/commands/record_writes.h"
#include "dbfiles/record_append.h"
#include "dbfiles/record_image.h"
#include "rows/indexed_records.h"
#include "rows/record_changes.h"

namespace tablorix {

namespace {

const CommandOption kJoinLines{"join-lines"};
const CommandOption kUpdate{"update"};
const CommandOption kIgnoreUnknown{"ignore-unknown"};


// "CSV", "TSV", or "CSV with ';' between the values".
std::string formatName(const CsvFormat& f) {
  // The escapes are tested before the delimiter, because tabs alone do not make a TSV: without
  // backslash escapes the same delimiter is told as "CSV with tabs between the values".
  if (f.escapes == FieldEscapes::Backslashes) return "TSV";
  if (f.delimiter == ',') return "CSV";
  return std::string("CSV with ") + (f.delimiter == '\t' ? "tabs" : "'" + std::string(1, f.delimiter) + "'") +
         " between the values";
}

// --import=FORMAT: the rows' format, when the line names it.
std::optional<RowFormat> formatGiven(const CommandLine& line) {
  const std::optional<std::string> value = line.value(line.command->option);
  return value ? rowFormatNamed(*value) : std::nullopt;
}

bool isJson(std::optional<RowFormat> f) { return f == RowFormat::Json || f == RowFormat::JsonLines; }

std::string formatFault(const std::string& value) {
  return rowFormatNamed(value) ? "" : "not a format of rows (" + rowFormatNames() + ")";
}

// The format the line names, or the one the file's name and first record show.
CsvFormat formatOf(const CommandRun& r, const InputFile& input, std::string_view text, const FieldTable& fields) {
  if (const char delimiter = delimiterOf(r.line); delimiter != 0) return csvWith(delimiter);
  if (const std::optional<RowFormat> given = formatGiven(r.line)) return given == RowFormat::Tsv ? kTsv : kCsv;
  return importFormatOf(input.path(), text,
                        importColumnsFit(fields, r.cp, !r.line.has(kNoHeaderOption), r.line.has(kIgnoreUnknown)));
}

// "ZIP, NOTE".
std::string listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + printableText(n, 40) + "\"";
  return list;
}

// "3 values cut to fit their fields: line 4 (CITY), line 9 (NAME) and 1 more".
std::string changesText(const ChangedValues& changes, const std::string& what) {
  std::string text = what + ":";
  for (size_t i = 0; i < changes.first.size(); ++i) {
    const ChangedValue& c = changes.first[i];
    text += (i == 0 ? " line " : ", line ") + std::to_string(c.line) + " (" + c.field + ")" +
            (c.detail.empty() ? "" : " " + c.detail);
  }
  // changes.first may hold fewer changes than changes.count tells: with 4 counted and 3 kept, the
  // text ends in "and 1 more".
  const int rest = changes.count - static_cast<int>(changes.first.size());
  if (rest > 0) text += " and " + std::to_string(rest) + " more";
  return text;
}

// What the rows' records are read in: a few hundred KB at a time, whatever the file's size.
constexpr std::size_t kBatchBytes = 256 * 1024;

// Reads the rows a batch at a time, each batch's records handed to `batch` as long as no row
// is refused, the part of the file read given back to the system as it goes; what the rows give.
template <class Batch>
ImportRows readInBatches(const FieldTable& fields, const CodePage& cp, const InputFile& input, const InputText& text,
                         const ImportOptions& options, int room, const Batch& batch) {
  ImportReading reading(fields, cp, text.text(), options, room);
  Text records;
  for (bool more = true; more;) {
    records.clear();
    more = reading.readOn(records, kBatchBytes);
    if (text.encoding().empty()) input.release(reading.bytesRead());  // else read whole once converted
    if (reading.rows().faultCount == 0 && !records.empty()) batch(records);
  }
  return reading.rows();
}

// The rows checked, every one of them, before a byte is written: their records are not kept.
ImportRows checkedRows(const FieldTable& fields, const CodePage& cp, const InputFile& input, const InputText& text,
                       const ImportOptions& options, int room) {
  return readInBatches(fields, cp, input, text, options, room, [](std::string_view) {});
}

CommandOutcome refusedRows(const std::string& path, const ImportRows& rows) {
  CommandOutcome outcome{command_status::Refused, {}};
  for (const ImportFault& f : rows.faults) outcome.messages.push_back({path + ":" + std::to_string(f.line), f.text});
  const int rest = rows.faultCount - static_cast<int>(rows.faults.size());
  // Faults beyond those kept are told as a number only: a faultCount of 12 with 10 kept adds "2
  // more problems not shown (12 in all)". This message concerns the file as a whole, so its path
  // has no line number.
  if (rest > 0)
    outcome.messages.push_back({path, counted(rest, "more problem") + " not shown (" + std::to_string(rows.faultCount) +
                                          " in all); nothing was imported"});
  return outcome;
}

// What standard error says of the rows read: what was left out or stored otherwise.
void noteRows(const std::string& path, const ImportRows& rows, std::vector<CommandMessage>& messages) {
  if (!rows.ignored.empty())
    messages.push_back({path, "left out the " + std::string(rows.ignored.size() == 1 ? "column " : "columns ") +
                                  listed(rows.ignored) + ", which name no field"});
  if (rows.blankRows > 0) messages.push_back({path, counted(rows.blankRows, "blank row") + " (every value empty) left out"});
  if (rows.joined.count > 0)
    messages.push_back({path, changesText(rows.joined, counted(rows.joined.count, "value") + " with line ends made one line")});
  if (rows.cut.count > 0)
    messages.push_back({path, changesText(rows.cut, counted(rows.cut.count, "value") + " cut to fit their fields")});
  if (rows.transliterated.count > 0)
    messages.push_back({path, changesText(rows.transliterated, counted(rows.transliterated.count, "character") +
                                                                   " stored as their nearest equivalents")});
}

// --update: the rows put back into the live records their column "record" names, the fields
// their columns name changed in place; the rows without a number appended; in one change, the
// old data file and index kept as numbered backups.
CommandOutcome updateRecords(const CommandRun& r, Database& db, ImportOptions& options,
                             std::string_view text, const std::string& path) {
  openDataFile(db, true);
  DataRecords records(db.fields, db.dataFile);  // read a block at a time, as the new data file is written
  std::vector<CommandMessage> warnings;  // of lesser damage to the index
  const int length = db.fields.recordLength;
  std::unordered_map<int, int> positionOf;  // each live record's entry
  std::unordered_set<int> deleted;          // the records of deleted entries
  {
    IndexFindings findings = weighIndex(r, db, records, IndexUse::Change);
    if (findings.refused) return *findings.refused;
    warnings = std::move(findings.warnings);
    forEachIndexedRecord(db, records, [&](const IndexedRecord& record) {
      if (!record.deleted) positionOf.try_emplace(record.number, record.position);
      if (record.deleted) deleted.insert(record.number);
    });
  }
  options.liveRecord = [&](int n) { return positionOf.contains(n) ? records.at(n) : std::string_view(); };
  options.deletedRecord = [&](int n) { return deleted.contains(n) && !positionOf.contains(n); };
  const ImportRows rows = readImportRows(db.fields, r.cp, text, options, importRoom(db.index));
  if (rows.faultCount > 0) return refusedRows(path, rows);
  Text appended;
  RecordsWrittenOver data(length);
  const UpdateCounts counts =
      applyUpdate(db.fields, db.index, records, data, rows, [&](int n) { return positionOf.at(n); }, appended);
  const std::string done = counted(counts.changed, "record") + " changed, " + std::to_string(counts.added) + " added, " +
                           std::to_string(counts.deleted) + " deleted and " +
                           std::to_string(counts.unchanged + rows.deletedAlready) +
                           " unchanged from " + path;
  if (counts.changed + counts.added + counts.deleted == 0) {
    CommandOutcome outcome;
    noteRows(path, rows, outcome.messages);
    outcome.summary = {r.name, done + "; nothing was written"};
    return warnedFirst(std::move(warnings), std::move(outcome));
  }
  DatabaseChange change;
  if (counts.added > 0) {
    const int first = newRecordNumber(db.index, records.count(), counts.added);
    if (first == 0)
      return refusal(db.dataFile.path, "its records reach the highest record number the index can hold; nothing "
                                       "is changed");
    appendEntriesOf(db, appended, counts.added, first);
    if (counts.changed + counts.deleted == 0) {
      change.appended = appended;
      change.appendAt = first;
    } else {
      for (int i = 0; i < counts.added; ++i)
        data.writeOver(first + i, std::string_view(appended).substr(static_cast<size_t>(i * length), static_cast<size_t>(length)));
    }
  }
  change.index = db.index.entries;
  change.keepIndexBackup = true;  // the keys and marks the entries had
  CommandOutcome outcome = data.empty() ? committedOutcome(r, db, change, done)
                                        : madeOutcome(r, commitWrittenOver(db, records, data, change), done);
  noteRows(path, rows, outcome.messages);
  return warnedFirst(std::move(warnings), std::move(outcome));
}

[[gnu::cold]] CommandOutcome runImport(const CommandRun& r) {
  const InputFile input(r.line.operands.at(1));
  const InputText text(input.bytes(), encodingOf(r.line));
  if (const auto& f = text.fault())
    return refusal(input.path() + ":" + std::to_string(f->line), f->text + "; nothing was imported");
  std::optional<Transliteration> transliteration;
  if (r.line.has(kTranslitOption)) {
    transliteration.emplace(r.cp);
    if (!transliteration->available())
      return refusal("", "--translit: the C library cannot transliterate into code page " + std::to_string(r.cp.number) +
                             " (it needs the locale C.UTF-8)");
  }
  Database db;
  if (auto refused = loadForCommand(r, db, false)) return *refused;
  ImportOptions options;
  const std::optional<RowFormat> given = formatGiven(r.line);
  options.json = given ? isJson(given) : delimiterOf(r.line) == 0 && looksLikeJson(text.text());
  if (options.json && r.line.has(kNoHeaderOption))
    return refusal(input.path(), "JSON, whose keys name the fields: --no-header does not go with it");
  if (!options.json) options.format = formatOf(r, input, text.text(), db.fields);
  options.header = !r.line.has(kNoHeaderOption);
  options.truncate = r.line.has(kTruncateOption);
  options.transliteration = transliteration ? &*transliteration : nullptr;
  options.joinLines = r.line.has(kJoinLines);
  options.ignoreUnknown = r.line.has(kIgnoreUnknown);
  if (r.line.has(kUpdate)) return updateRecords(r, db, options, text.text(), input.path());
  const int room = importRoom(db.index);
  const ImportRows rows = checkedRows(db.fields, r.cp, input, text, options, room);
  if (rows.faultCount > 0) return refusedRows(input.path(), rows);
  RecordAppend append(db, rows.count);
  if (append.noNumbers())
    return refusal(db.dataFile.path, "its records reach the highest record number the index can hold; nothing "
                                     "is imported");
  const ImportRows added = readInBatches(db.fields, r.cp, input, text, options, room,
                                         [&](std::string_view records) { append.add(records); });
  // The file read twice gave other rows the second time: another program writes it.
  if (added.faultCount > 0 || added.count != rows.count)
    return refusal(input.path(), "changed while it was read; nothing was imported");
  const AppendResult written = append.commit();
  CommandOutcome outcome;
  noteRows(input.path(), rows, outcome.messages);
  outcome.summary = {r.name, counted(rows.count, "record") + " added from " + input.path() + " (" +
                                 (options.json ? "JSON" : formatName(options.format)) +
                                 (text.encoding().empty() ? "" : " in " + text.encoding()) + ")"};
  if (written.afterCommit) {
    // The rows are in: a retry would add them twice.
    const Failure& f = *written.afterCommit;
    outcome.messages.push_back({f.file, failureReason(f) + "; the rows are imported all the same, and the next editor "
                                                           "or command that changes the database finishes writing "
                                                           "its index"});
  }
  return outcome;
}

void checkImportLine(const CommandLine& line) {
  const std::optional<RowFormat> given = formatGiven(line);
  if (line.has(kDelimiterOption) && given && given != RowFormat::Csv)
    throw UsageError{"--delimiter goes only with CSV (--import or --import=csv)"};
  if (line.has(kNoHeaderOption) && isJson(given))
    throw UsageError{"--no-header does not go with JSON, whose keys name the fields"};
  // Only an update keeps the files it replaces; rows added replace none.
  if (line.has(kUpdate)) return checkBackupLine(line);
  for (const CommandOption* o : {&kBackupOption, &kSuffixOption})
    if (line.has(*o)) throw UsageError{"--" + std::string(o->name) + " goes with --import only after --update"};
}

constexpr const CommandOption* kOptions[] = {&kNoHeaderOption, &kTruncateOption, &kTranslitOption, &kDelimiterOption,
                                             &kEncodingOption, &kJoinLines,      &kIgnoreUnknown,  &kUpdate,
                                             &kBackupOption,   &kSuffixOption};

}  // namespace

extern const DataCommand kImportCommand{
    {"import", OptionValue::Optional, 0, formatFault},
    "      --import[=csv|tsv|json|jsonl] NAME FILE [--no-header] [--truncate]\n"
    "               [--translit] [--delimiter=C] [--encoding=NAME] [--join-lines]\n"
    "               [--ignore-unknown] [--update [--backup[=CONTROL]] [--suffix=SUFFIX]]\n"
    "                       add the rows of a CSV, TSV or JSON file (- for standard\n"
    "                       input; the format from the file unless named) as\n"
    "                       records; if any row is bad, nothing is written and\n"
    "                       every bad row is told; --update puts a row with a\n"
    "                       number in its column \"record\" (--export --with-numbers)\n"
    "                       back into that record, deletes it where its column\n"
    "                       \"deleted\" says so, and adds the rows without one\n",
    kOptions,
    [](const CommandLine&) { return Operands{1, 1, "missing file to import after the database name"}; },
    runImport,
    checkImportLine,
};

}  // namespace tablorix
