// Fuzz target: the index probe, load and rewrite on arbitrary bytes. The input names the field
// count and the starting layout, a few changes to make, and the bytes of the index file. The
// load takes exactly the file's records up to the first end marker or refuses an index without
// one; the rewrite leaves a file that loads as the changed index, with every byte after its end
// marker untouched.
#include <algorithm>

#include "common/failure.h"
#include "console/scripted_backend.h"
#include "control/program.h"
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
  std::array<Text, kMaxFields + 1> keyTexts;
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

bool allDigits(const Text& t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkProbe(const Program& p, const IndexCase& c) {
  const Text number = fuzz::recordOf(c.file, 1, 2 * c.count + 4).substr(static_cast<size_t>(2 * c.count));
  const bool decimal = !c.binaryOption && allDigits(number);
  require(p.index.layout == (decimal ? IndexLayout::Decimal : IndexLayout::Binary),
          "the layout is decimal only when record 1 has four digits at the number");
  require(p.index.entryLength == 2 * c.count + (decimal ? 4 : 2), "the entry length follows the layout");
}

void checkLoad(const Program& p, const IndexCase& c) {
  const IndexTable& t = p.index;
  require(t.endPos >= 1 && t.endPos <= kIndexLoadLimit, "a loaded index has its end marker in 1..4000");
  for (int s = 1; s <= t.endPos; ++s) {
    const Text& e = t.entries[static_cast<size_t>(s)];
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

void changeEntries(Program& p, const IndexCase& c) {
  p.browse.workingTexts = c.keyTexts;
  // As adding does: every new entry gets the key of the record written with it.
  for (int k = 0; k < c.appends; ++k)
    if (const int position = appendIndexEntry(p)) setEntryKeys(p, position);
  // Positions 0 to endPos: the end marker's slot and position 0 belong to no record and must
  // stay as they are.
  setEntryKeys(p, c.keyedSeed % (p.index.endPos + 1));
  markEntryDeleted(p, c.deletedSeed % (p.index.endPos + 1));
}

// Every entry's record number, as navigation reads them; a decimal one can be out of range.
void decodeNumbers(const Program& p) {
  for (int s = 1; s <= p.index.endPos; ++s) {
    const Text& e = p.index.entries[static_cast<size_t>(s)];
    const int n = entryRecordNumber(p, e);
    require(isLive(p, e) == (!isEndMarker(e) && !isDeleted(e) && n != 0), "a live entry is a record with a number");
  }
}

void checkRewrite(const Program& p, const IndexCase& c, int loadedEnd) {
  const IndexTable& t = p.index;
  const std::string file = fuzz::readFileBytes(c.name + ".INX");
  if (!t.changed) {
    require(file == c.file, "an unchanged index is not written");
    return;
  }
  const size_t length = static_cast<size_t>(t.entryLength);
  const size_t end = static_cast<size_t>(t.endPos) * length;
  require(file.size() == std::max(c.file.size(), end), "the rewrite writes up to the end marker's record");
  for (int s = 1; s <= t.endPos; ++s)
    require(fuzz::recordOf(file, s, t.entryLength) == leftJustify(t.entries[static_cast<size_t>(s)], t.entryLength),
            "the rewrite writes every entry in its slot");
  require(fuzz::recordOf(file, t.endPos, t.entryLength) == fuzz::recordOf(c.file, loadedEnd, t.entryLength),
          "the end marker moves down unchanged");
  const size_t numberAt = static_cast<size_t>(2 * c.count);
  for (int s = 1; s < loadedEnd; ++s)
    require(fuzz::recordOf(file, s, t.entryLength).substr(numberAt) == fuzz::recordOf(c.file, s, t.entryLength).substr(numberAt),
            "an entry keeps its number part");
  require(file.size() <= end || file.substr(end) == c.file.substr(end), "the bytes after the end marker are untouched");
}

void checkReload(const Program& p, const IndexCase& c) {
  ScriptedBackend backend;
  Program again;
  again.console.backend = &backend;
  again.fields.count = p.fields.count;
  again.index.layout = p.index.layout;
  probeIndexLayout(again, c.name, p.fields.count);
  loadIndexTable(again, c.name);
  require(again.index.layout == p.index.layout && again.index.endPos == p.index.endPos,
          "the rewritten file loads as the changed index");
  for (int s = 1; s <= p.index.endPos; ++s)
    require(again.index.entries[static_cast<size_t>(s)] ==
                leftJustify(p.index.entries[static_cast<size_t>(s)], p.index.entryLength),
            "the rewritten file holds the changed entries");
  closeRecordFile(again.index.file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IndexCase c = readCase(data, size);
  fuzz::writeFileBytes(c.name + ".INX", c.file);
  ScriptedBackend backend;
  Program p;
  p.console.backend = &backend;
  p.fields.count = c.count;
  for (int i = 1; i <= c.count; ++i) p.fields.fields[static_cast<size_t>(i)].width = 2;  // both key characters count
  if (c.binaryOption) p.index.layout = IndexLayout::Binary;
  bool loaded = false;
  try {
    probeIndexLayout(p, c.name, c.count);
    checkProbe(p, c);
    loadIndexTable(p, c.name);
    loaded = true;
    checkLoad(p, c);
    const int loadedEnd = p.index.endPos;
    changeEntries(p, c);
    rewriteIndexFile(p);
    checkRewrite(p, c, loadedEnd);
    closeRecordFile(p.index.file);
    checkReload(p, c);
    decodeNumbers(p);
  } catch (const Resume& r) {
    require(!loaded && r.step == BrowseStep::Shutdown && p.exitStatus == exit_status::Refused,
            "the load's refusal ends through the shutdown");
    require(!hasEndMarker(c, p.index.entryLength), "only an index without an end marker is refused");
  } catch (const Failure& f) {
    require(loaded && f.location == site::IndexNumberRange, "only a decimal number out of range fails");
  }
  closeRecordFile(p.index.file);
  return 0;
}
