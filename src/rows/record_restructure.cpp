/*
 * Turns operands such as CITY:20=TOWN into a field layout, tells which stored values that layout
 * cannot take, and rebuilds the data and index files in it. laidOutFields links each new field to
 * an old field's number; refusedValues and Relayout both work from that link and from a field
 * table computed out of the new widths. Relayout works out the byte moves once, in its
 * constructor, and repeats them for each live record. nextBlock must have run through the records
 * before index is asked for, because it gathers the keys that index joins to the old entries'
 * record numbers.
 */
#include "rows/record_restructure.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/field_value.h"
#include "dbfiles/index_audit.h"
#include "dbfiles/database_create.h"
#include "dbfiles/record_image.h"
#include "rows/named_fields.h"
#include "rows/record_export.h"
#include "rows/record_import.h"

namespace tablorix {

namespace {

struct Operand {
  std::string name;
  int width = 0;
  std::optional<std::string> old;
};

// NAME:WIDTH or NAME:WIDTH=OLD, at the first colon that a width of at most four digits follows,
// then the end or "=": names may hold colons, and OLD anything.
std::optional<Operand> operandOf(const std::string& operand) {
  // "A:1:2=B:3" is passed over at its first colon, since ":" follows the 1, and read at the
  // second: name "A:1", width 2, old "B:3". The width has at most four digits, so stoi cannot
  // overflow.
  for (size_t colon = operand.find(':'); colon != std::string::npos; colon = operand.find(':', colon + 1)) {
    size_t end = colon + 1;
    while (end < operand.size() && end - colon <= 4 && operand[end] >= '0' && operand[end] <= '9') ++end;
    if (end == colon + 1 || end - colon > 5 || (end < operand.size() && operand[end] != '=')) continue;
    Operand o{operand.substr(0, colon), std::stoi(operand.substr(colon + 1, end - colon - 1)), std::nullopt};
    if (end < operand.size()) o.old = operand.substr(end + 1);
    return o;
  }
  return std::nullopt;
}

// Places the fields side by side in the layout's order: each starts at the record length reached
// so far and then adds its width to it. Widths 10 and 5 thus put the second field's start 10 after
// the first's. Slot i + 1 holds layout[i], as fields are numbered from 1.
FieldTable fieldTableOf(std::span<const LaidOutField> layout) {
  FieldTable t;
  t.count = static_cast<int>(layout.size());
  for (size_t i = 0; i < layout.size(); ++i) {
    FieldDef& f = t.fields[i + 1];
    f.label = leftJustify(layout[i].field.name, kLabelLength);
    f.width = layout[i].field.width;
    f.start = t.recordLength;
    f.lastColumn = f.width + 13;
    t.recordLength += f.width;
  }
  return t;
}

// The field that holds a record's first character.
size_t firstField(const FieldTable& fields, size_t count) {
  size_t first = 0;
  while (first + 1 < count && fieldAt(fields, static_cast<int>(first) + 1).width == 0) ++first;
  return first;
}

}  // namespace

std::string laidOutFieldFault(const std::string& operand) {
  if (operandOf(operand)) return {};
  return "'" + operand + "': FIELD:WIDTH or FIELD:WIDTH=OLD expected, the width a number from " + allowedFieldWidths();
}

// Gathers the faults over the operands instead of stopping at the first, so that they are told
// together. Each operand must already have passed laidOutFieldFault, since operandOf's result is
// taken as present.
std::variant<std::vector<LaidOutField>, std::vector<std::string>> laidOutFields(const FieldTable& old,
                                                                                const CodePage& cp,
                                                                                std::span<const std::string> operands,
                                                                                bool drop) {
  const std::vector<Text> oldNames = exportedFieldNames(old, cp);
  std::vector<LaidOutField> layout;
  std::vector<std::string> faults;
  std::vector<bool> taken(oldNames.size(), false);
  for (const std::string& given : operands) {
    const Operand o = *operandOf(given);
    const FromUtf8Result bytes = fromUtf8(cp, o.name);
    if (bytes.outcome != FromUtf8Outcome::kConverted)
      faults.push_back("field name \"" + o.name + "\": " +
                       (bytes.outcome == FromUtf8Outcome::kMalformed
                            ? "not UTF-8 at character " + std::to_string(bytes.position)
                            : "character " + std::to_string(bytes.position) + " is not in code page " +
                                  std::to_string(cp.number)));
    // Without OLD an unknown name is no fault: from is 0 and the field starts empty. Only an OLD
    // that was given and not found is refused.
    const int from = fieldNamed(oldNames, o.old.value_or(o.name));
    if (o.old && from == 0)
      faults.push_back("'" + given + "': \"" + *o.old + "\" is no field (the fields: " + fieldNamesList(oldNames) + ")");
    if (from != 0) taken[static_cast<size_t>(from - 1)] = true;
    layout.push_back({{bytes.bytes, o.width}, from});
  }
  std::string dropped;
  for (size_t i = 0; i < taken.size(); ++i)
    if (!taken[i]) dropped += (dropped.empty() ? "" : ", ") + oldNames[i];
  if (!drop && !dropped.empty())
    faults.push_back("no new field takes the values of " + dropped + " (--drop drops them)");
  if (!faults.empty()) return faults;
  return layout;
}

RefusedValues refusedValues(const FieldTable& old, DataRecords& records, const CodePage& cp,
                            std::span<const LaidOutField> layout, bool truncate) {
  RefusedValues out;
  const FieldTable fields = fieldTableOf(layout);
  const std::vector<Text> names = exportedFieldNames(fields, cp);
  const auto refuse = [&](long record, size_t field, const std::string& why) {
    if (out.first.size() < kRefusedValuesKept)
      out.first.push_back({static_cast<int>(record),
                           "record " + std::to_string(record) + " (" + names[field] + "): " + why});
    ++out.count;
  };
  // Only a field narrowed can be too long, and only a record's first character can make it
  // read as deleted: where the first field takes the old first, a live record's is no "/".
  std::vector<size_t> narrowed;
  for (size_t i = 0; i < layout.size(); ++i)
    if (!truncate && layout[i].from != 0 && fieldAt(fields, static_cast<int>(i) + 1).width < fieldAt(old, layout[i].from).width)
      narrowed.push_back(i);
  const size_t first = firstField(fields, layout.size());
  const int firstFrom = layout.empty() ? 0 : layout[first].from;
  // A first field that starts empty (0) begins with a blank. Cutting a value keeps its first
  // character, so this is checked whatever truncate says.
  const bool firstMayBeSlash = firstFrom != 0 && fieldAt(old, firstFrom).start != 1;
  if (narrowed.empty() && !firstMayBeSlash) return out;
  for (long n = 1; n <= records.count(); ++n) {
    const std::string_view record = records.at(n);
    if (recordState(record) != RecordState::Live) continue;
    bool firstFits = true;
    for (const size_t i : narrowed) {
      const std::string_view value = fieldValue(old, record, layout[i].from);
      const int width = fieldAt(fields, static_cast<int>(i) + 1).width;
      if (value.size() <= static_cast<size_t>(width)) continue;
      refuse(n, i, valueTooLong(value.size(), width));
      // A first value already refused for its length is not told and counted again for its "/".
      firstFits = firstFits && i != first;
    }
    if (firstMayBeSlash && firstFits && fieldValue(old, record, firstFrom).starts_with(kDeletedMarker))
      refuse(n, first, "begins with \"/\", which would make the record read as deleted");
  }
  return out;
}

// Sorts the new record's bytes into copies, blanks and narrowed fields that together cover it from
// offset 0 to its length. relay depends on this, as it clears nothing beforehand and block_ may
// still hold records of the block before.
Relayout::Relayout(const FieldTable& old, std::span<const LaidOutField> layout) : fields_(fieldTableOf(layout)) {
  std::vector<NewField> fields;
  for (const LaidOutField& f : layout) fields.push_back(f.field);
  header_ = newHeaderText(fields);
  const size_t oldLength = static_cast<size_t>(old.recordLength);
  const auto blank = [&](size_t from, size_t to) {
    if (to > from) blanks_.push_back({from, to - from});
  };
  size_t covered = 0;  // the bytes of the new record placed so far
  for (size_t i = 0; i < layout.size(); ++i) {
    const FieldDef& to = fieldAt(fields_, static_cast<int>(i) + 1);
    const size_t at = static_cast<size_t>(to.start - 1), width = static_cast<size_t>(to.width);
    blank(covered, at);
    covered = std::max(covered, at + width);
    if (layout[i].from == 0) {
      blank(at, at + width);
      continue;
    }
    const FieldDef& from = fieldAt(old, layout[i].from);
    // Starts count from 1, offsets from 0. An old field that would reach past the old record is
    // clipped to it, so that relay does not read beyond the record.
    const size_t fromAt = std::min(static_cast<size_t>(from.start - 1), oldLength);
    const size_t fromWidth = std::min(static_cast<size_t>(from.width), oldLength - fromAt);
    if (fromWidth > width) {  // narrowed: its value may be cut
      narrowed_.push_back({fromAt, fromWidth, at, width});
      continue;
    }
    // A field no narrower takes the old bytes as they stand, and blanks to its width: fields
    // side by side in both records in one copy.
    tails_.push_back({at, width});
    // Old fields of 10 and 5 at the record's start, kept at those widths, become one copy of 15
    // bytes. If the first is widened to 12, the second goes to offset 12 while the first copy ends
    // at 10, so it gets a copy of its own and bytes 10 and 11 are blanked.
    if (!copies_.empty() && copies_.back().from + copies_.back().size == fromAt && copies_.back().to + copies_.back().size == at)
      copies_.back().size += fromWidth;
    else
      copies_.push_back({fromAt, fromWidth, at});
    blank(at + fromWidth, at + width);
  }
  blank(covered, static_cast<size_t>(fields_.recordLength));
}

void Relayout::relay(std::string_view record, char* into) {
  const size_t length = static_cast<size_t>(fields_.recordLength);
  // A record deleted by just a "/" in front comes out filled with "/" throughout: the rest of its
  // old bytes is not kept.
  switch (recordState(record)) {
    case RecordState::Deleted: std::memset(into, kDeletedMarker, length); return;
    case RecordState::Unwritten: std::memset(into, 0, length); return;
    case RecordState::Live: break;
  }
  for (const Copy& c : copies_) std::memcpy(into + c.to, record.data() + c.from, c.size);
  for (const Place& b : blanks_) std::memset(into + b.at, ' ', b.size);
  for (const Narrowed& m : narrowed_) {
    // The value as fieldValue has it: without its trailing blanks and code 0.
    const char* value = record.data() + m.from;
    size_t size = m.fromWidth;
    while (size > 0 && (value[size - 1] == ' ' || value[size - 1] == '\0')) --size;
    // Only lost text counts as a cut: in a field narrowed from 20 to 8, "Rome" is copied and
    // followed by 4 blanks, while a value of 11 characters loses 3 and is counted.
    if (size > m.width) {
      ++cut_;
      size = m.width;
    }
    std::memcpy(into + m.to, value, size);
    std::memset(into + m.to + size, ' ', m.width - size);
  }
  // A value ends at its last character but blanks and code 0: code 0 after it, copied with the
  // old bytes, is blanks in the new field.
  if (std::memchr(into, '\0', length) == nullptr) return;
  // Runs only for a record that holds code 0 somewhere, and from each field's end back to its last
  // character, so code 0 inside a value stays.
  for (const Place& t : tails_)
    for (char* end = into + t.at + t.size; end > into + t.at && (end[-1] == ' ' || end[-1] == '\0'); --end) end[-1] = ' ';
}

std::string_view Relayout::nextBlock(DataRecords& records) {
  const long length = fields_.recordLength;
  // With records of 1000 bytes a block is 262 of them (262144 / 1000). A record longer than the
  // block size still goes alone, and once next_ is past the last record the count is 0 and the
  // block empty.
  const long count = std::clamp(records.count() - next_ + 1, 0L, std::max(1L, kBlockBytes / std::max(1L, length)));
  block_.resize(static_cast<size_t>(count * length));
  for (long i = 0; i < count; ++i) {
    char* into = block_.data() + i * length;
    relay(records.at(next_ + i), into);
    // Keys are appended in record order, so record n's key begins at (n - 1) times the key length;
    // index relies on that.
    keys_ += keyOfRecord(fields_, std::string_view(into, static_cast<size_t>(length)));
  }
  next_ += count;
  return block_;
}

Text Relayout::index(const IndexTable& old) const {
  IndexTable index = makeIndexTable(fields_.count, old.layout);
  const size_t numberPart = static_cast<size_t>(old.entryLength - old.keyLength);
  const size_t keyLength = static_cast<size_t>(index.keyLength);
  index.entries.reserve(static_cast<size_t>(old.endPos) * static_cast<size_t>(index.entryLength));
  const Text blank(keyLength, ' ');
  // A record past the last laid out reads as code 0, as one never written.
  const Text pastTheData = keyOfRecord(fields_, Text(static_cast<size_t>(fields_.recordLength), '\0'));
  const long made = next_ - 1;
  for (int p = 1; p < old.endPos; ++p) {
    const std::string_view e = entryAt(old, p);
    int n = 0;
    try {
      n = entryRecordNumber(old, e);
    } catch (const Failure&) {
      n = 0;  // a number part out of range names no record: its key stays blank
    }
    const size_t at = index.entries.size();
    if (n < 1) index.entries += blank;
    else if (n > made) index.entries += pastTheData;
    else index.entries += std::string_view(keys_).substr(static_cast<size_t>(n - 1) * keyLength, keyLength);
    // The mark is taken from the old entry, not from the data record, so an entry stays deleted
    // whatever key it was given above.
    if (isDeleted(e)) index.entries[at] = kDeletedMarker;
    index.entries += e.substr(static_cast<size_t>(old.keyLength), numberPart);
  }
  index.entries += newIndexEndMarker(fields_.count, old.layout);
  return std::move(index.entries);
}

}  // namespace tablorix
