/*
 * Gathers everything wrong with a database into one CheckReport, telling damage as findings rather
 * than stopping at the first. The check runs in stages that lean on each other: the header gives
 * the field table, its record length measures the data file, and the field count lays out the
 * index, whose entries are then held against the records. checkDatabase opens the files and passes
 * them on to checkOpenedDatabase, which runs all the stages; checkLoadedDatabase joins at the data
 * length, for a database whose header and index are already in memory. Both work through a Checker
 * that writes straight into the report they return.
 */
#include "dbfiles/database_check.h"

#include <optional>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/database_open.h"
#include "dbfiles/database_settle.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_table.h"

namespace tablorix {

namespace {

// In the code page's glyphs, as the editor shows them; code 0, which shows as a blank there,
// as \x00, so that a key of blanks and one of code 0 (a record cut short) read apart.
std::string quoted(const CodePage& cp, const Text& t) {
  std::string q(1, '"');
  // Converted one character at a time, so that code 0 can be swapped for its escape; the result
  // may be longer than the key.
  for (const char c : t) q += c == '\0' ? std::string("\\x00") : toUtf8(cp, Text(1, c));
  q += '"';
  return q;
}

// Holds references to the code page and to its maker's report, so it must not outlive either. Both
// makers fill it by a brace list in member order, so a member added or moved here changes what
// they set. readHeader follows calls without a test for null.
struct Checker {
  const CodePage& cp;
  CheckReport& report;
  std::string headerPath, indexPath, dataPath;
  FileCalls* calls = nullptr;

  void add(const std::string& file, const std::string& text, bool wrongRows = false) {
    report.findings.push_back({file, text, wrongRows});
  }

  // The field table, or nothing when the header itself is what is wrong.
  std::optional<FieldTable> readHeader() {
    FieldTable fields;
    try {
      // Two failures mean that the header's content is wrong and become findings; any other is no
      // finding and ends the check through the throw below.
      fields = readFieldTable(headerPath, *calls);
    } catch (const Failure& f) {
      if (f.code == failure_code::ItemMissing) {
        add(headerPath, "the last field name has no width after it");
        return std::nullopt;
      }
      if (f.code == failure_code::OutOfRange) {
        add(headerPath, failureReason(f));
        return std::nullopt;
      }
      throw;
    }
    if (!hasAcceptedFieldCount(fields)) {
      add(headerPath, fieldCountRefused(fields.count > kMaxFields ? "more than " + std::to_string(kMaxFields)
                                                                  : std::to_string(fields.count)));
      return std::nullopt;
    }
    // Only the first bad width is told, and no field table comes back, so the stages that need a
    // record length are not run.
    if (const auto bad = firstBadWidth(fields)) {
      add(headerPath, "field " + std::to_string(bad->field) + " (" +
                          quoted(cp, Text(trimTrailingBlanks(fieldAt(fields, bad->field).label))) +
                          "): " + fieldWidthRefused(bad->width));
      return std::nullopt;
    }
    return fields;
  }

  void checkDataLength(const FieldTable& fields, long length) {
    const long r = fields.recordLength;
    // Rounded up, so that a partial last record counts: with r = 100, a length of 250 gives 349 /
    // 100 = 3 records, while the finding below tells of 2 records and 50 bytes. An empty file
    // gives 0. The record length must not be 0.
    report.dataRecords = (length + r - 1) / r;
    if (length % r != 0)
      add(dataPath, "length " + std::to_string(length) + " is not a multiple of the record length " +
                        std::to_string(r) + " (" + counted(length / r, "record") + " and " +
                        counted(length % r, "byte") + ")");
  }

  std::string faultText(const FieldTable& fields, const IndexTable& index, DataRecords& records, const EntryAudit& a) {
    const std::string record = "record " + std::to_string(a.record);
    // An entry is its key, keyLength characters long, followed by its number part; the cases below
    // quote one or the other.
    const std::string_view entry = entryAt(index, a.position);
    switch (a.fault) {
      case EntryFault::NoNumber:
        return "number part " + quoted(cp, Text(entry.substr(static_cast<size_t>(index.keyLength)))) +
               " is no record number";
      case EntryFault::BelowOne:
        return "record number " + std::to_string(a.record);
      case EntryFault::PastTheData:
        return record + " is past the end of the data file (" + counted(records.count(), "record") + ")";
      case EntryFault::NamedBefore:
        return "names " + record + ", as entry " + std::to_string(a.namedFirstBy) + " does";
      case EntryFault::DeletedOverLive:
        return "deleted, but " + record + " is not (it does not begin with \"/\")";
      case EntryFault::LiveOverDeleted:
        return "live, but " + record + " is deleted (it begins with \"/\")";
      case EntryFault::LiveOverUnwritten:
        return "live, but " + record + " was never written (it holds only code 0)";
      case EntryFault::StaleKey:
        return "key " + quoted(cp, Text(entry.substr(0, static_cast<size_t>(index.keyLength)))) + " disagrees with " +
               record + ", whose key is " + quoted(cp, keyOfRecord(fields, records.at(a.record)));
      case EntryFault::None:
        break;
    }
    return {};
  }

  // Every entry against the record it names; the records that no entry names, in runs of one
  // state.
  void checkEntries(const FieldTable& fields, const IndexTable& index, DataRecords& records) {
    const IndexAudit audit = auditIndex(fields, index, records);
    report.live = audit.live;
    report.deleted = audit.deleted;
    // The last argument marks the faults that spoil an export: a live record hidden by a deleted
    // entry is left out, and an entry over an unwritten record gives a row for none.
    for (const EntryAudit& a : audit.faults)
      add(indexPath, "entry " + std::to_string(a.position) + ": " + faultText(fields, index, records, a),
          namesNoRecord(a.fault) || a.fault == EntryFault::DeletedOverLive || a.fault == EntryFault::LiveOverUnwritten);
    // Neighbouring numbers in one state share a finding: if 4, 5, 6 and 9 are unnamed and only 6
    // is deleted, the findings are for records 4 to 5, 6 and 9. The loop has no step of its own; i
    // jumps past the run at the end.
    for (size_t i = 0; i < audit.unnamed.size();) {
      const long first = audit.unnamed[i];
      const RecordState state = recordState(records.at(first));
      size_t last = i;
      while (last + 1 < audit.unnamed.size() && audit.unnamed[last + 1] == audit.unnamed[last] + 1 &&
             recordState(records.at(audit.unnamed[last + 1])) == state)
        ++last;
      const std::string which = last == i ? "record " + std::to_string(first)
                                          : "records " + std::to_string(first) + " to " + std::to_string(audit.unnamed[last]);
      // Only a live record is missed by an export; deleted or unwritten ones that no entry names
      // cost no row.
      add(dataPath, which + (state == RecordState::Live      ? ": named by no entry"
                             : state == RecordState::Deleted ? ": deleted, and named by no entry"
                                                             : ": never written (only code 0), and named by no entry"),
          state == RecordState::Live);
      i = last + 1;
    }
  }

  // The index loaded against the data file.
  void checkLoadedIndex(const FieldTable& fields, const RecordFile& indexFile, const IndexTable& index,
                        DataRecords& records) {
    report.indexRead = true;
    // endPos is the end marker's position counted from 1, so the entries before it are one fewer,
    // while the bytes used include the marker. With endPos 4 and entries of 10 bytes, 40 are used:
    // a file of 43 has 3 bytes after the marker, one of 36 holds 36 - 40 + 10 = 6 of the marker's
    // 10.
    report.entries = index.endPos - 1;
    const long indexLength = fileLength(indexFile);
    const long used = static_cast<long>(index.endPos) * index.entryLength;
    if (indexLength > used) add(indexPath, counted(indexLength - used, "byte") + " after the end marker");
    if (indexLength < used)
      add(indexPath, "the end marker is cut short: " + std::to_string(indexLength - used + index.entryLength) + " of " +
                         std::to_string(index.entryLength) + " bytes");
    checkEntries(fields, index, records);
  }

  // Kept apart from the findings, so that checkSummary can still say ok.
  void noteEndMarks(const RecordFile& f) {
    if (endOfFileMarks(f) > 0) report.endMarked.push_back(f.path);
  }

  void checkIndex(const FieldTable& fields, RecordFile& indexFile, DataRecords& records) {
    IndexTable index = makeIndexTable(fields.count, probeIndexLayout(indexFile, fields.count, IndexLayout::Decimal));
    noteEndMarks(indexFile);
    LoadSteps progress;  // told to no one
    // Without an end marker there is no telling where the entries stop, so none is compared with
    // the data; indexRead stays false and the summary leaves out the counts.
    if (loadIndexTable(indexFile, index, progress) == IndexLoad::NoEndMarker) {
      add(indexPath, "no end marker among the first " + std::to_string(kIndexLoadLimit) + " entries");
      return;
    }
    checkLoadedIndex(fields, indexFile, index, records);
  }
};

// The opener that puts it right: any that may change the database.
constexpr const char* kNextOpener = "the next editor or command that changes the database";

// The caller adds this text as a finding. Only a change to be taken back also says what becomes of
// the data file, from the length or the making noted in its journal.
std::string pendingText(const PendingChange& p, const std::string& dataPath) {
  const ChangeRecord& r = p.record;
  switch (p.settlement) {
    case Settlement::Finished:
      return std::string("a change was cut short after its commit point; ") + kNextOpener + " finishes it";
    case Settlement::Created:
      return std::string("a --create was cut short; ") + kNextOpener + ", or --create of the name, removes the files it made";
    case Settlement::TakenBack: {
      std::string text = std::string("a change was cut short before its commit point, so the database is as it was; ") +
                         kNextOpener + " takes it back";
      if (r.data == ChangeRecord::Data::Append)
        text += ", cutting " + lastPathPart(dataPath) + " back to its " + counted(r.dataLength, "byte");
      if (r.data == ChangeRecord::Data::Make) text += ", removing " + lastPathPart(dataPath) + ", which it made";
      return text;
    }
    case Settlement::EditingCutShort:
      return std::string("an editing session was cut short before it rewrote the index; ") + kNextOpener +
             " takes into the index the records it wrote";
    case Settlement::None:
    case Settlement::InUse:
      break;
  }
  return {};
}

}  // namespace

std::string checkSummary(const std::string& name, const CheckReport& report) {
  // Counts findings, not damaged records: a run of unnamed records is one problem.
  const long n = static_cast<long>(report.findings.size());
  std::string line = name + ": " + (n == 0 ? "ok" : counted(n, "problem"));
  if (report.indexRead)
    line += "; " + counted(report.entries, "entry", "entries") + " (" + std::to_string(report.live) + " live, " +
            std::to_string(report.deleted) + " deleted), " + counted(report.dataRecords, "data record");
  return line;
}

CheckReport checkDatabase(const std::string& name, const CodePage& cp, FileCalls& calls) {
  Database db;
  Settled settled;
  const LoadRefusal opened = openDatabaseFiles(db, name, OpenOptions{calls, IndexLayout::Decimal, true}, settled);
  // inUse has to be looked at before the findings, which are empty here though nothing was
  // checked.
  if (opened == LoadRefusal::InUse) {
    CheckReport report;
    report.inUse = true;
    return report;
  }
  return checkOpenedDatabase(db, settled.pending, cp, calls);
}

CheckReport checkOpenedDatabase(Database& db, const PendingChange& pending, const CodePage& cp, FileCalls& calls) {
  CheckReport report;
  Checker c{cp, report, db.files.header, db.files.index, db.files.data, &calls};
  RecordFile& indexFile = db.indexFile;
  // What a change cut short left is no damage: the next writer puts it right. Until then the
  // files may show what it will take back, which is no part of the database.
  if (pending.settlement != Settlement::None) {
    c.add(pending.file, pendingText(pending, c.dataPath));
    // Only a change to be taken back leaves an earlier state that can still be checked; for the
    // others the report ends with this one finding.
    if (pending.settlement != Settlement::TakenBack) return report;
  }
  const std::optional<FieldTable> fields = c.readHeader();
  // Told before the return for a bad header, so that both problems show in one run.
  if (indexFile.missing) c.add(c.indexPath, "missing; --repair makes it anew from the data file");
  if (!fields) return report;
  const RecordFile dataFile = openRecordFileForReading(c.dataPath, fields->recordLength, FileRole::Data, calls);
  c.noteEndMarks(dataFile);
  DataRecords records(*fields, dataFile);
  // Has to come before the length and index checks, which both go by this bound; otherwise records
  // added by the unfinished change would be told as named by no entry.
  records.keepTo(dataLengthAsItWas(pending, records.bytes()));
  c.checkDataLength(*fields, records.bytes());
  if (!indexFile.missing) c.checkIndex(*fields, indexFile, records);
  return report;
}

// The header path stays empty, as no header finding can arise here. The records are taken with
// whatever bound the caller has set, and end-of-file marks are not noted.
CheckReport checkLoadedDatabase(const Database& db, DataRecords& records, const CodePage& cp) {
  CheckReport report;
  Checker c{cp, report, {}, db.indexFile.path, db.dataFile.path, db.indexFile.calls};
  c.checkDataLength(db.fields, records.bytes());
  c.checkLoadedIndex(db.fields, db.indexFile, db.index, records);
  return report;
}

}  // namespace tablorix
