// Fuzz target: the index probe, load and rewrite on arbitrary bytes. The input names the field
// count and the starting layout, a few changes to make, and the bytes of the index file. The
// load takes exactly the file's records up to the first end marker or refuses an index without
// one; the rewrite leaves a file that loads as the changed index, with every byte after its end
// marker untouched.
#include <algorithm>

#include "common/failure.h"
#include "dbfiles/database_change.h"
#include "dbfiles/index_file.h"
#include "fuzz_support.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

struct IndexCase {
  int count = 1;
  bool binaryOption = false;  // the "/3" of the command line
  int appends = 0;
  int keyedSeed = 0;          // which entry gets new key characters
  int deletedSeed = 0;        // which entry is marked deleted
  WorkingTexts keyTexts;
  std::string file;           // the index file as it stood before
  std::string name = fuzz::workPath("FZ");
};

IndexCase readCase(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes in{data, size};
  IndexCase c;
  c.count = 1 + fuzz::takeByte(in) % kMaxFields;
  const std::uint8_t flags = fuzz::takeByte(in);
  c.binaryOption = (flags & 1) != 0;
  c.appends = (flags >> 1) & 7;
  c.keyedSeed = fuzz::takeByte(in);
  c.deletedSeed = fuzz::takeByte(in);
  for (int i = 1; i <= c.count; ++i)
    for (int k = 0; k < 2; ++k) c.keyTexts[static_cast<size_t>(i)] += static_cast<char>(fuzz::takeByte(in));
  c.file = std::string(fuzz::remainingBytes(in));
  return c;
}

struct LoadedNothing final : IndexLoadProgress {
  void entriesRead(int) override {}
};

bool allDigits(const Text& t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every field two characters wide: both key characters count.
FieldTable fieldsOf(const IndexCase& c) {
  FieldTable t;
  t.count = c.count;
  for (int i = 1; i <= c.count; ++i) t.fields[static_cast<size_t>(i)].width = 2;
  return t;
}

void checkProbe(const IndexTable& t, const IndexCase& c) {
  const Text number = fuzz::recordOf(c.file, 1, 2 * c.count + 4).substr(static_cast<size_t>(2 * c.count));
  const bool decimal = !c.binaryOption && allDigits(number);
  require(t.layout == (decimal ? IndexLayout::Decimal : IndexLayout::Binary),
          "the layout is decimal only when record 1 has four digits at the number");
  require(t.entryLength == 2 * c.count + (decimal ? 4 : 2), "the entry length follows the layout");
}

void checkLoad(const IndexTable& t, const IndexCase& c) {
  require(t.endPos >= 1 && t.endPos <= kIndexLoadLimit, "a loaded index has its end marker in 1..4000");
  for (int s = 1; s <= t.endPos; ++s) {
    const std::string_view e = entryAt(t, s);
    require(e == fuzz::recordOf(c.file, s, t.entryLength), "entry n is record n of the file");
    require(isEndMarker(e) == (s == t.endPos), "the load stops at the first end marker");
  }
  require(!t.changed && t.fileEndPos == t.endPos, "a loaded index is unchanged");
}

bool hasEndMarker(const IndexCase& c, int length) {
  for (int s = 1; s <= kIndexLoadLimit; ++s)
    if (fuzz::recordOf(c.file, s, length)[0] == kEndMarker) return true;
  return false;
}

void changeEntries(IndexTable& t, const FieldTable& fields, const IndexCase& c) {
  // As adding does: every new entry gets the key of the record written with it.
  for (int k = 0; k < c.appends; ++k)
    if (const int position = appendIndexEntry(t, t.endPos)) setEntryKeys(t, position, fields, c.keyTexts);
  // Positions 0 to endPos: the end marker's slot and position 0 belong to no record and must
  // stay as they are.
  setEntryKeys(t, c.keyedSeed % (t.endPos + 1), fields, c.keyTexts);
  markEntryDeleted(t, c.deletedSeed % (t.endPos + 1));
}

// Every entry's record number, as navigation reads them; a decimal one can be out of range.
void decodeNumbers(const IndexTable& t) {
  for (int s = 1; s <= t.endPos; ++s) {
    const std::string_view e = entryAt(t, s);
    const int n = entryRecordNumber(t, e);
    require(isLive(t, e) == (!isEndMarker(e) && !isDeleted(e) && n != 0), "a live entry is a record with a number");
  }
}

void checkRewrite(const IndexTable& t, const IndexCase& c, int loadedEnd) {
  const std::string file = fuzz::readFileBytes(c.name + ".INX");
  if (!t.changed) {
    require(file == c.file, "an unchanged index is not written");
    return;
  }
  const size_t length = static_cast<size_t>(t.entryLength);
  const size_t end = static_cast<size_t>(t.endPos) * length;
  require(file.size() == std::max(c.file.size(), end), "the rewrite writes up to the end marker's record");
  for (int s = 1; s <= t.endPos; ++s)
    require(fuzz::recordOf(file, s, t.entryLength) == entryAt(t, s), "the rewrite writes every entry in its slot");
  require(fuzz::recordOf(file, t.endPos, t.entryLength) == fuzz::recordOf(c.file, loadedEnd, t.entryLength),
          "the end marker moves down unchanged");
  const size_t numberAt = static_cast<size_t>(2 * c.count);
  for (int s = 1; s < loadedEnd; ++s)
    require(fuzz::recordOf(file, s, t.entryLength).substr(numberAt) == fuzz::recordOf(c.file, s, t.entryLength).substr(numberAt),
            "an entry keeps its number part");
  require(file.size() <= end || file.substr(end) == c.file.substr(end), "the bytes after the end marker are untouched");
}

void checkReload(const IndexTable& t, const IndexCase& c) {
  RecordFile f = openRecordFile(c.name + ".INX", 0, FileRole::Index, systemFileCalls());
  IndexTable again = makeIndexTable(c.count, probeIndexLayout(f, c.count, t.layout));
  LoadedNothing progress;
  require(loadIndexTable(f, again, progress) == IndexLoad::Complete && again.layout == t.layout && again.endPos == t.endPos,
          "the rewritten file loads as the changed index");
  require(again.entries == t.entries, "the rewritten file holds the changed entries");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IndexCase c = readCase(data, size);
  fuzz::writeFileBytes(c.name + ".INX", c.file);
  const FieldTable fields = fieldsOf(c);
  IndexTable t;
  bool loaded = false;
  try {
    RecordFile f = openRecordFile(c.name + ".INX", 0, FileRole::Index, systemFileCalls());
    t = makeIndexTable(c.count, probeIndexLayout(f, c.count, c.binaryOption ? IndexLayout::Binary : IndexLayout::Decimal));
    checkProbe(t, c);
    LoadedNothing progress;
    if (loadIndexTable(f, t, progress) == IndexLoad::NoEndMarker) {
      require(!hasEndMarker(c, t.entryLength), "only an index without an end marker is refused");
      return 0;
    }
    loaded = true;
    checkLoad(t, c);
    const int loadedEnd = t.endPos;
    changeEntries(t, fields, c);
    Database db;
    db.files = databaseFileNames(c.name, systemFileCalls());
    db.indexFile = std::move(f);
    db.index = std::move(t);
    rewriteIndex(db);
    t = std::move(db.index);
    checkRewrite(t, c, loadedEnd);
    closeRecordFile(db.indexFile);
    checkReload(t, c);
    decodeNumbers(t);
  } catch (const Failure& f) {
    require(loaded && f.location == site::IndexNumberRange, "only a decimal number out of range fails");
  }
  return 0;
}
