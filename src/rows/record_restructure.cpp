#include "rows/record_restructure.h"

#include <algorithm>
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

struct Relayer {
  const FieldTable& old;
  const FieldTable& fields;
  std::span<const LaidOutField> layout;
  const std::vector<Text>& names;  // the new fields', in UTF-8
  bool truncate;
  Restructured& out;

  void refuse(int record, size_t field, const std::string& why) {
    if (out.refused.size() < kRefusedValuesKept)
      out.refused.push_back({record, "record " + std::to_string(record) + " (" + names[field] + "): " + why});
    ++out.refusedCount;
  }

  // Record n laid out anew, appended to the new data.
  void relay(int n, std::string_view record) {
    const size_t length = static_cast<size_t>(fields.recordLength);
    switch (recordState(record)) {
      case RecordState::Deleted: out.data.append(length, kDeletedMarker); return;
      case RecordState::Unwritten: out.data.append(length, '\0'); return;
      case RecordState::Live: break;
    }
    const size_t at = out.data.size();
    out.data.append(length, ' ');
    for (size_t i = 0; i < layout.size(); ++i) {
      if (layout[i].from == 0) continue;
      const std::string_view value = fieldValue(old, record, layout[i].from);
      const FieldDef& f = fieldAt(fields, static_cast<int>(i) + 1);
      const size_t width = static_cast<size_t>(f.width);
      if (value.size() > width && !truncate) {
        refuse(n, i, valueTooLong(value.size(), f.width));
        continue;
      }
      out.cut += value.size() > width ? 1 : 0;
      std::copy_n(value.data(), std::min(value.size(), width), out.data.begin() + static_cast<long>(at) + (f.start - 1));
    }
    if (out.data[at] == kDeletedMarker) {
      size_t first = 0;  // the field that holds the record's first character
      while (first + 1 < layout.size() && fieldAt(fields, static_cast<int>(first) + 1).width == 0) ++first;
      refuse(n, first, "begins with \"/\", which would make the record read as deleted");
    }
  }
};

}  // namespace

std::string laidOutFieldFault(const std::string& operand) {
  if (operandOf(operand)) return {};
  return "'" + operand + "': FIELD:WIDTH or FIELD:WIDTH=OLD expected, the width a number from " + allowedFieldWidths();
}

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

Restructured restructured(const Database& db, std::string_view data, const CodePage& cp,
                          std::span<const LaidOutField> layout, bool truncate) {
  Restructured out;
  out.fields = fieldTableOf(layout);
  std::vector<NewField> fields;
  for (const LaidOutField& f : layout) fields.push_back(f.field);
  out.header = newHeaderText(fields);
  const std::vector<Text> names = exportedFieldNames(out.fields, cp);
  Relayer relayer{db.fields, out.fields, layout, names, truncate, out};
  const int oldLength = db.fields.recordLength;
  const long records = (static_cast<long>(data.size()) + oldLength - 1) / oldLength;
  out.data.reserve(static_cast<size_t>(records) * static_cast<size_t>(out.fields.recordLength));
  Text padded;
  for (long n = 1; n <= records; ++n) relayer.relay(static_cast<int>(n), recordIn(data, n, oldLength, padded));

  // The entries in their order, each with its number part as it stood and its key made anew.
  const IndexTable& oldIndex = db.index;
  IndexTable index = makeIndexTable(out.fields.count, oldIndex.layout);
  const size_t numberPart = static_cast<size_t>(oldIndex.entryLength - oldIndex.keyLength);
  index.entries.reserve(static_cast<size_t>(oldIndex.endPos) * static_cast<size_t>(index.entryLength));
  const Text blank(static_cast<size_t>(index.keyLength), ' ');
  for (int p = 1; p < oldIndex.endPos; ++p) {
    const std::string_view e = entryAt(oldIndex, p);
    int n = 0;
    try {
      n = entryRecordNumber(oldIndex, e);
    } catch (const Failure&) {
      n = 0;  // a number part out of range names no record: its key stays blank
    }
    const size_t at = index.entries.size();
    index.entries += n >= 1 ? keyOfRecord(out.fields, recordIn(out.data, n, out.fields.recordLength, padded)) : blank;
    if (isDeleted(e)) index.entries[at] = kDeletedMarker;
    index.entries += e.substr(static_cast<size_t>(oldIndex.keyLength), numberPart);
  }
  index.entries += newIndexEndMarker(out.fields.count, oldIndex.layout);
  index.endPos = oldIndex.endPos;
  out.index = std::move(index.entries);
  return out;
}

}  // namespace tablorix
