#include "records/find.h"

#include <algorithm>
#include <vector>

#include "common/failure.h"
#include "console/prompts.h"
#include "console/screen_layout.h"
#include "dbfiles/record_image.h"
#include "records/browse_screen.h"

namespace tablorix {

namespace {

const Text kWildcardPair(2, kWildcard);

bool allBlanks(const Text& t) { return t.find_first_not_of(' ') == Text::npos; }

// Character i (0-based) of a text; a blank where the text lacks it.
char charAt(std::string_view t, size_t i) { return i < t.size() ? t[i] : ' '; }

bool isWildcardPair(const Text& findKey, int i) {
  const size_t at = static_cast<size_t>(2 * i - 2);
  return charAt(findKey, at) == kWildcard && charAt(findKey, at + 1) == kWildcard;
}

// Only the two key characters per field held in memory: no file access.
bool passesPrefilter(const FindState& f, int fieldCount, std::string_view entry) {
  for (int i = 1; i <= fieldCount; ++i) {
    if (isWildcardPair(f.findKey, i)) continue;
    const size_t at = static_cast<size_t>(2 * i - 2);
    if (charAt(f.findKey, at) != charAt(entry, at) || charAt(f.findKey, at + 1) != charAt(entry, at + 1)) return false;
  }
  return true;
}

// What a record must begin each field with: the criterion up to its last non-blank character
// among the field's width. Worked out once per scan.
struct FieldCriterion {
  int start;
  Text prefix;
};

std::vector<FieldCriterion> criteriaToMatch(const FindState& f, const FieldTable& fields) {
  std::vector<FieldCriterion> wanted;
  for (int i = 1; i <= fields.count; ++i) {
    if (isWildcardPair(f.findKey, i)) continue;
    const Text held = substring(f.criteria[static_cast<size_t>(i)], 1, fieldAt(fields, i).width);
    wanted.push_back({fieldAt(fields, i).start, Text(trimTrailingBlanks(held))});
  }
  return wanted;
}

bool recordMatches(std::string_view record, const std::vector<FieldCriterion>& wanted) {
  for (const FieldCriterion& c : wanted) {
    const size_t from = static_cast<size_t>(c.start - 1);
    if (from + c.prefix.size() > record.size() || record.compare(from, c.prefix.size(), c.prefix) != 0) return false;
  }
  return true;
}

// An entry that passes the prefilter and names a record: its record is read and checked.
struct Candidate {
  int position;
  int recordNumber;
};

// Candidates are taken a batch at a time so that consecutive record numbers among them are read
// from the data file in one go; only candidates' records are read.
constexpr size_t kCandidateBatch = 48;

std::vector<Candidate> nextCandidates(const FindState& f, const IndexTable& t, int fieldCount, int& s, int scanEnd) {
  std::vector<Candidate> batch;
  for (; s <= scanEnd && batch.size() < kCandidateBatch; ++s) {
    const std::string_view entry = entryAt(t, s);
    if (!passesPrefilter(f, fieldCount, entry) || isEndMarker(entry)) continue;
    int recordNumber = 0;
    try {
      recordNumber = entryRecordNumber(t, entry);
    } catch (const Failure&) {
      if (!batch.empty()) break;  // an unreadable number fails only once the scan gets there
      throw;
    }
    if (recordNumber > 0) batch.push_back({s, recordNumber});
  }
  return batch;
}

struct Match {
  Candidate candidate;
  Text record;
};

// The first candidate of the batch whose record matches, with its record; or none.
std::optional<Match> firstMatch(const RecordFile& data, const std::vector<Candidate>& batch,
                                const std::vector<FieldCriterion>& wanted) {
  const size_t length = static_cast<size_t>(data.recordLength);
  for (size_t i = 0; i < batch.size();) {
    size_t run = 1;
    while (i + run < batch.size() && batch[i + run].recordNumber == batch[i].recordNumber + static_cast<int>(run)) ++run;
    const Text records = readRecordsAt(data, batch[i].recordNumber, static_cast<long>(run));
    for (size_t k = 0; k < run; ++k, ++i) {
      const std::string_view record = std::string_view(records).substr(k * length, length);
      if (recordMatches(record, wanted)) return Match{batch[i], Text(record)};
    }
  }
  return std::nullopt;
}

void reportNotFound(RecordSession& s, FindState& find, int restorePosition) {
  Console& c = s.console;
  clearRow(c, kMessageRow);
  setCursor(c, 2, 1, true, c.scheme.cursorStartLine, c.scheme.cursorStopLine);
  askKey(c, Text("Search field not found. Press enter to continue:"), true);
  s.browse.position = restorePosition;
  find.scanPosition = 0;
  drawBrowseFrame(s);
}

}  // namespace

void startFindForm(RecordSession& s) {
  clearRow(s.console, kKeyBarRow);
  clearRow(s.console, kMessageRow);
  drawFieldRows(s.console, s.db.fields);
}

void drawBlankCriteria(RecordSession& s) {
  clearBeyondValueAreas(s.console, s.db.fields);
  putText(s.console, kMessageRow, 1, attribute::Message, "Enter FIND data for EXACT match, press Enter when ready:");
  for (int i = 1; i <= s.db.fields.count; ++i) {
    Text& t = s.browse.workingTexts[static_cast<size_t>(i)];
    t.assign(static_cast<size_t>(std::max(0, fieldAt(s.db.fields, i).width)), ' ');
    drawFieldValue(s.console, i, t);
  }
}

void acceptCriteria(FindState& f, const FieldTable& fields, const WorkingTexts& texts) {
  f.findKey.clear();
  f.scanPosition = 0;
  for (int i = 1; i <= fields.count; ++i) {
    const Text& criterion = texts[static_cast<size_t>(i)];
    f.criteria[static_cast<size_t>(i)] = criterion;
    // Keyed from the characters a record can hold, as the index keys them.
    const Text held = substring(criterion, 1, fieldAt(fields, i).width);
    f.findKey += allBlanks(held) ? kWildcardPair : entryKeyPair(held, i);
  }
}

bool hasCriteria(const FindState& f) { return !f.findKey.empty(); }

FindEnd searchOn(RecordSession& s, FindState& find) {
  clearRow(s.console, kKeyBarRow);
  const int restorePosition = s.browse.position - 1;
  const IndexTable& index = s.db.index;
  const std::vector<FieldCriterion> wanted = criteriaToMatch(find, s.db.fields);
  for (int next = find.scanPosition + 1; next <= index.endPos;) {
    const std::vector<Candidate> batch = nextCandidates(find, index, s.db.fields.count, next, index.endPos);
    if (std::optional<Match> match = firstMatch(s.db.dataFile, batch, wanted)) {
      s.browse.position = match->candidate.position;
      s.browse.recordNumber = match->candidate.recordNumber;
      s.record.text = std::move(match->record);
      find.scanPosition = match->candidate.position;
      drawBrowseFrame(s);
      return FindEnd::Found;
    }
  }
  reportNotFound(s, find, restorePosition);
  return FindEnd::NotFound;
}

}  // namespace tablorix
