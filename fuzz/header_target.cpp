// Fuzz target: the header reader on arbitrary bytes. A header is read into the field table, or
// refused with its message, or ends in the error report; a table that is accepted holds
// together as the records and the screen need it.
#include <filesystem>

#include "common/failure.h"
#include "console/scripted_backend.h"
#include "control/program.h"
#include "fuzz_support.h"

using namespace tablorix;
using tablorix::fuzz::require;

static bool widthAccepted(int width) { return width >= 0 && width <= kMaxFieldWidth; }

static bool everyWidthAccepted(const FieldTable& t) {
  for (int i = 1; i <= std::min(t.count, kMaxFields); ++i)
    if (!widthAccepted(t.fields[static_cast<size_t>(i)].width)) return false;
  return true;
}

static void checkAcceptedTable(const Program& p) {
  const FieldTable& t = p.fields;
  require(t.count >= 1 && t.count <= kMaxFields, "an accepted header has 1 to 22 fields");
  int start = 1;
  for (int i = 1; i <= t.count; ++i) {
    const FieldDef& f = t.fields[static_cast<size_t>(i)];
    require(widthAccepted(f.width), "an accepted field width lies in 0..65");
    require(f.start == start, "the fields lie end to end");
    require(f.lastColumn == f.width + 13, "a field's last column is its width + 13");
    require(f.label.size() == 12, "a label has 12 characters");
    start += f.width;
  }
  require(t.recordLength == start, "the record length is 1 + the sum of the widths");
  // The index file did not exist: the probe creates it empty and reads code 0 at the number.
  require(p.index.layout == IndexLayout::Binary && p.index.entryLength == 2 * t.count + 2,
          "an empty index file is probed as binary");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = fuzz::workPath("FZ");
  fuzz::writeFileBytes(name + ".HDR", {reinterpret_cast<const char*>(data), size});
  std::filesystem::remove(name + ".INX");
  ScriptedBackend backend;
  Program p;
  p.console.backend = &backend;
  try {
    loadFieldTable(p, name);
    checkAcceptedTable(p);
  } catch (const Resume& r) {
    require(r.step == BrowseStep::Shutdown && p.exitStatus == exit_status::Refused && !p.fatalMessage.empty(),
            "a refusal prints its message and ends through the shutdown");
    require(p.fields.count == 0 || p.fields.count > kMaxFields || !everyWidthAccepted(p.fields),
            "only a bad field count or a bad width is refused");
  } catch (const Failure& f) {
    require(f.location >= site::HeaderOpen && f.location < site::IndexOpen,
            "a header that cannot be read fails at a header site");
  }
  closeRecordFile(p.index.file);
  return 0;
}
