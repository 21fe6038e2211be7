#include "records/find.h"

#include <algorithm>
#include <vector>

#include "common/failure.h"
#include "console/prompts.h"
#include "console/screen_layout.h"
#include "control/program.h"

namespace tablorix {

static const Text kWildcardPair(2, kWildcard);

static const FieldDef& field(const Program& p, int i) { return p.fields.fields[static_cast<size_t>(i)]; }

static void drawBlankCriteria(Program& p) {
  clearBeyondValueAreas(p);
  putText(p.console, 2, 1, 4, "Enter FIND data for EXACT match, press Enter when ready:");
  for (int i = 1; i <= p.fields.count; ++i) {
    Text& t = p.browse.workingTexts[static_cast<size_t>(i)];
    t.assign(static_cast<size_t>(std::max(0, field(p, i).width)), ' ');
    p.console.screen.writeAttribute = 0x70;
    putText(p.console, i + 2, 14, 0x70, t);
  }
}

static bool allBlanks(const Text& t) { return t.find_first_not_of(' ') == Text::npos; }

static void acceptCriteria(Program& p) {
  FindState& f = p.find;
  f.findKey.clear();
  f.scanPosition = 0;
  for (int i = 1; i <= p.fields.count; ++i) {
    const Text& criterion = p.browse.workingTexts[static_cast<size_t>(i)];
    f.criteria[static_cast<size_t>(i)] = criterion;
    // Keyed from the characters a record can hold, as the index keys them.
    const Text held = substring(criterion, 1, field(p, i).width);
    f.findKey += allBlanks(held) ? kWildcardPair : entryKeyPair(held, i);
  }
}

// Character i (0-based) of a text; a blank where the text lacks it.
static char charAt(const Text& t, size_t i) { return i < t.size() ? t[i] : ' '; }

static bool isWildcardPair(const Text& findKey, int i) {
  const size_t at = static_cast<size_t>(2 * i - 2);
  return charAt(findKey, at) == kWildcard && charAt(findKey, at + 1) == kWildcard;
}

// Only the two key characters per field held in memory: no file access.
static bool passesPrefilter(const Program& p, const Text& entry) {
  const Text& key = p.find.findKey;
  for (int i = 1; i <= p.fields.count; ++i) {
    if (isWildcardPair(key, i)) continue;
    const size_t at = static_cast<size_t>(2 * i - 2);
    if (charAt(key, at) != charAt(entry, at) || charAt(key, at + 1) != charAt(entry, at + 1)) return false;
  }
  return true;
}

// What a record must begin each field with: the criterion up to its last non-blank character
// among the field's width. Worked out once per scan.
struct FieldCriterion {
  int start;
  Text prefix;
};

static std::vector<FieldCriterion> criteriaToMatch(const Program& p) {
  std::vector<FieldCriterion> wanted;
  for (int i = 1; i <= p.fields.count; ++i) {
    if (isWildcardPair(p.find.findKey, i)) continue;
    Text prefix = substring(p.find.criteria[static_cast<size_t>(i)], 1, field(p, i).width);
    prefix.erase(prefix.find_last_not_of(' ') + 1);
    wanted.push_back({field(p, i).start, std::move(prefix)});
  }
  return wanted;
}

static bool recordMatches(const Program& p, const std::vector<FieldCriterion>& wanted) {
  const Text& record = p.record.text;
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
inline constexpr size_t kCandidateBatch = 48;

static std::vector<Candidate> nextCandidates(const Program& p, int& s, int scanEnd) {
  std::vector<Candidate> batch;
  for (; s <= scanEnd && batch.size() < kCandidateBatch; ++s) {
    const Text& entry = entryAt(p, s);
    if (!passesPrefilter(p, entry) || isEndMarker(entry)) continue;
    int recordNumber = 0;
    try {
      recordNumber = entryRecordNumber(p, entry);
    } catch (const Failure&) {
      if (!batch.empty()) break;  // an unreadable number fails only once the scan gets there
      throw;
    }
    if (recordNumber > 0) batch.push_back({s, recordNumber});
  }
  return batch;
}

// The first candidate of the batch whose record matches, with its record in the image; or none.
static const Candidate* firstMatch(Program& p, const std::vector<Candidate>& batch,
                                   const std::vector<FieldCriterion>& wanted) {
  const size_t length = static_cast<size_t>(p.fields.recordLength);
  for (size_t i = 0; i < batch.size();) {
    size_t run = 1;
    while (i + run < batch.size() && batch[i + run].recordNumber == batch[i].recordNumber + static_cast<int>(run)) ++run;
    const Text records = readRecords(p, batch[i].recordNumber, static_cast<int>(run));
    for (size_t k = 0; k < run; ++k, ++i) {
      p.record.text = records.substr(k * length, length);
      if (recordMatches(p, wanted)) return &batch[i];
    }
  }
  return nullptr;
}

static void reportNotFound(Program& p, int restorePosition) {
  clearRow(p, 2);
  setCursor(p.console, 2, 1, true, p.console.scheme.cursorStartLine, p.console.scheme.cursorStopLine);
  askKey(p, Text("Search field not found. Press enter to continue:"), true);
  p.browse.position = restorePosition;
  p.find.scanPosition = 0;
  drawBrowseFrame(p);
}

void runFind(Program& p) {
  clearRow(p, 25);
  clearRow(p, 2);
  drawFieldRows(p);
  EditorOutcome outcome;
  do {
    drawBlankCriteria(p);
    outcome = runEditor(p, EditorMode::Find);
  } while (outcome == 22);
  if (!p.editor.changed) return;
  acceptCriteria(p);
  runFindNext(p);
}

void runFindNext(Program& p) {
  p.editor.mode = EditorMode::Edit;
  if (p.find.findKey.empty()) {
    runFind(p);
    return;
  }
  clearRow(p, 25);
  const int restorePosition = p.browse.position - 1;
  const int scanEnd = p.index.endPos;
  const std::vector<FieldCriterion> wanted = criteriaToMatch(p);
  for (int s = p.find.scanPosition + 1; s <= scanEnd;) {
    const std::vector<Candidate> batch = nextCandidates(p, s, scanEnd);
    if (const Candidate* match = firstMatch(p, batch, wanted)) {
      p.browse.position = match->position;
      p.browse.recordNumber = match->recordNumber;
      p.find.scanPosition = match->position;
      drawBrowseFrame(p);
      resumeBrowsing(BrowseStep::Display);
    }
  }
  reportNotFound(p, restorePosition);
}

}  // namespace tablorix
