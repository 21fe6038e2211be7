#include "dbfiles/database_check.h"

#include <algorithm>
#include <optional>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/cut_short_run.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/index_repair.h"
#include "dbfiles/index_table.h"
#include "dbfiles/record_image.h"

namespace tablorix {

namespace {

struct NoProgress final : IndexLoadProgress {
  void entriesRead(int) override {}
};

std::string quoted(const CodePage& cp, const Text& t) {
  std::string q(1, '"');
  q += toUtf8(cp, t);
  q += '"';
  return q;
}

struct Checker {
  const CodePage& cp;
  CheckReport& report;
  std::string headerPath, indexPath, dataPath;

  void add(const std::string& file, const std::string& text) { report.findings.push_back({file, text}); }

  // The field table, or nothing when the header itself is what is wrong.
  std::optional<FieldTable> readHeader() {
    FieldTable fields;
    try {
      fields = readFieldTable(headerPath);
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
    report.dataRecords = (length + r - 1) / r;
    if (length % r != 0)
      add(dataPath, "length " + std::to_string(length) + " is not a multiple of the record length " +
                        std::to_string(r) + " (" + std::to_string(length / r) + " records and " +
                        std::to_string(length % r) + " bytes)");
  }

  // Every entry against the record it names; the records that no entry names.
  void checkEntries(const FieldTable& fields, const IndexTable& index, std::string_view data) {
    const size_t length = static_cast<size_t>(fields.recordLength);
    // Only a last partial record is copied, to read on as code 0.
    Text padded;
    const auto recordAt = [&](long n) {
      std::string_view record = data.substr(static_cast<size_t>(n - 1) * length, length);
      if (record.size() == length) return record;
      padded.assign(record);
      padded.resize(length, '\0');
      return std::string_view(padded);
    };
    std::vector<int> liveEntryOf(static_cast<size_t>(report.dataRecords) + 1, 0);
    std::vector<bool> named(static_cast<size_t>(report.dataRecords) + 1, false);
    for (int p = 1; p < index.endPos; ++p) {
      const std::string_view e = entryAt(index, p);
      const std::string at = "entry " + std::to_string(p) + ": ";
      const bool deleted = isDeleted(e);
      if (deleted) ++report.deleted;
      int n = 0;
      try {
        n = entryRecordNumber(index, e);
      } catch (const Failure&) {
        add(indexPath, at + "number part " + quoted(cp, Text(e.substr(static_cast<size_t>(index.keyLength)))) +
                           " is no record number");
        continue;
      }
      if (n < 1 || n > report.dataRecords) {
        add(indexPath, at + (n < 1 ? "record number " + std::to_string(n)
                                   : "record " + std::to_string(n) + " is past the end of the data file (" +
                                         std::to_string(report.dataRecords) + " records)"));
        continue;
      }
      named[static_cast<size_t>(n)] = true;
      const std::string_view record = recordAt(n);
      const std::string rec = "record " + std::to_string(n);
      if (deleted) {
        if (!isDeletedRecord(record)) add(indexPath, at + "deleted, but " + rec + " is not (it does not begin with \"/\")");
        continue;
      }
      ++report.live;
      if (isDeletedRecord(record)) {
        add(indexPath, at + "live, but " + rec + " is deleted (it begins with \"/\")");
        continue;
      }
      int& first = liveEntryOf[static_cast<size_t>(n)];
      if (first != 0) add(indexPath, at + "names " + rec + ", as entry " + std::to_string(first) + " does");
      if (first == 0) first = p;
      const Text key(e.substr(0, static_cast<size_t>(index.keyLength)));
      const Text expected = keyOfRecord(fields, record);
      if (key != expected)
        add(indexPath, at + "key " + quoted(cp, key) + " disagrees with " + rec + ", whose key is " + quoted(cp, expected));
    }
    for (long r = 1; r <= report.dataRecords;) {
      const auto unnamed = [&](long k) {
        if (k > report.dataRecords || named[static_cast<size_t>(k)]) return false;
        const std::string_view record = recordAt(k);
        return !isDeletedRecord(record) && !isUnwrittenRecord(record);
      };
      if (!unnamed(r)) {
        ++r;
        continue;
      }
      long last = r;
      while (unnamed(last + 1)) ++last;
      add(dataPath, (last == r ? "record " + std::to_string(r)
                                : "records " + std::to_string(r) + " to " + std::to_string(last)) +
                        ": named by no entry");
      r = last + 1;
    }
  }

  void checkIndex(const FieldTable& fields, RecordFile& indexFile, std::string_view data) {
    IndexTable index = makeIndexTable(fields.count, probeIndexLayout(indexFile, fields.count, IndexLayout::Decimal));
    NoProgress progress;
    if (loadIndexTable(indexFile, index, progress) == IndexLoad::NoEndMarker) {
      add(indexPath, "no end marker among the first " + std::to_string(kIndexLoadLimit) + " entries");
      return;
    }
    report.indexRead = true;
    report.entries = index.endPos - 1;
    const long indexLength = fileLength(indexFile);
    const long used = static_cast<long>(index.endPos) * index.entryLength;
    if (indexLength > used) add(indexPath, std::to_string(indexLength - used) + " bytes after the end marker");
    checkEntries(fields, index, data);
  }
};

// The opener that puts it right: any that may change the database.
constexpr const char* kNextOpener = "the next editor, --import, --repair or --pack that opens the database";

std::string pendingText(const PendingRun& p, const std::string& dataPath) {
  switch (p.run) {
    case CutShortRun::Rewrite:
      return std::string("a rewrite of the index stopped after its journal was complete; ") + kNextOpener +
             " copies it into the index";
    case CutShortRun::StaleJournal:
      return std::string("a rewrite of the index stopped before its journal was complete, so the index is as it "
                         "was; ") + kNextOpener + " removes the journal";
    case CutShortRun::Import:
      return std::string("an import was cut short; ") + kNextOpener + " takes its rows off again: " +
             (p.dataLength < 0 ? "it removes " + lastPathPart(dataPath) + ", which the import made"
                               : "it cuts " + lastPathPart(dataPath) + " back to its " + std::to_string(p.dataLength) +
                                     " bytes");
    case CutShortRun::Create:
      return "a --create was cut short; the next --create of the name, or an editor that opens it, removes the "
             "files it made";
    case CutShortRun::None:
    case CutShortRun::InUse:
      break;
  }
  return {};
}

}  // namespace

std::string checkSummary(const std::string& name, const CheckReport& report) {
  const long n = static_cast<long>(report.findings.size());
  std::string line = name + ": " + (n == 0 ? "ok" : std::to_string(n) + (n == 1 ? " problem" : " problems"));
  if (report.indexRead)
    line += "; " + std::to_string(report.entries) + " entries (" + std::to_string(report.live) + " live, " +
            std::to_string(report.deleted) + " deleted), " + std::to_string(report.dataRecords) + " data records";
  return line;
}

bool isDeletedRecord(std::string_view record) { return !record.empty() && record[0] == kDeletedMarker; }

bool isUnwrittenRecord(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return c == '\0'; });
}

Text keyOfRecord(const FieldTable& fields, std::string_view record) {
  Text key;
  for (int i = 1; i <= fields.count; ++i) {
    const FieldDef& f = fieldAt(fields, i);
    key += entryKeyPair(Text(record.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(std::min(2, f.width)))), i);
  }
  return key;
}

CheckReport checkDatabase(const std::string& name, const CodePage& cp) {
  CheckReport report;
  Checker c{cp, report, databaseFile(name, ".HDR"), databaseFile(name, ".INX"), databaseFile(name, ".DTA")};
  RecordFile indexFile = openRecordFileForReading(c.indexPath, 0, FileRole::Index);
  if (lockDatabase(indexFile, LockKind::Shared) == LockResult::InUse) {
    report.inUse = true;
    return report;
  }
  if (fileExists(packedIndexPath(c.indexPath))) {
    c.add(packedIndexPath(c.indexPath), "a pack was stopped after its files were complete; the next command "
                                        "or the editor puts them in place");
    return report;
  }
  // What a run cut short left is no damage: the next opener puts it right, and until then the
  // files may show what it will mend.
  const PendingRun pending = pendingRun({c.headerPath, c.indexPath, c.dataPath}, indexFile);
  if (pending.run == CutShortRun::InUse) {
    report.inUse = true;
    return report;
  }
  if (pending.run != CutShortRun::None) {
    c.add(pending.file, pendingText(pending, c.dataPath));
    // A journal cut short left the index as it was, which is checked as it stands.
    if (pending.run != CutShortRun::StaleJournal) return report;
  }
  const std::optional<FieldTable> fields = c.readHeader();
  if (indexFile.missing) c.add(c.indexPath, "missing; --repair makes it anew from the data file");
  if (!fields) return report;
  const MappedFile data(openRecordFileForReading(c.dataPath, fields->recordLength, FileRole::Data));
  c.checkDataLength(*fields, static_cast<long>(data.bytes().size()));
  if (!indexFile.missing) c.checkIndex(*fields, indexFile, data.bytes());
  return report;
}

}  // namespace tablorix
