// Fuzz target: the header reader on arbitrary bytes. A header is read into the field table, or
// refused, or is a failure; a table that is accepted holds together as the records and the
// screen need it.
#include "common/failure.h"
#include "dbfiles/database_open.h"
#include "fuzz_support.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

bool widthAccepted(int width) { return width >= 0 && width <= kMaxFieldWidth; }

bool everyWidthAccepted(const FieldTable& t) {
  for (int i = 1; i <= std::min(t.count, kMaxFields); ++i)
    if (!widthAccepted(fieldAt(t, i).width)) return false;
  return true;
}

void checkAcceptedTable(const Database& db) {
  const FieldTable& t = db.fields;
  require(t.count >= 1 && t.count <= kMaxFields, "an accepted header has 1 to 22 fields");
  int start = 1;
  for (int i = 1; i <= t.count; ++i) {
    const FieldDef& f = fieldAt(t, i);
    require(widthAccepted(f.width), "an accepted field width lies in 0..65");
    require(f.start == start, "the fields lie end to end");
    require(f.lastColumn == f.width + 13, "a field's last column is its width + 13");
    require(f.label.size() == 12, "a label has 12 characters");
    start += f.width;
  }
  require(t.recordLength == start, "the record length is 1 + the sum of the widths");
  // The index file is empty: the probe reads code 0 at the number.
  require(db.index.layout == IndexLayout::Binary && db.index.entryLength == 2 * t.count + 2,
          "an empty index file is probed as binary");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = fuzz::workPath("FZ");
  fuzz::writeFileBytes(name + ".HDR", {reinterpret_cast<const char*>(data), size});
  fuzz::writeFileBytes(name + ".INX", "");
  Database db;
  LoadSteps steps;
  try {
    Settled settled;
    switch (loadDatabase(db, name, OpenOptions{systemFileCalls()}, steps, settled)) {
      case LoadRefusal::NoEndMarker:  // the empty index: the header was accepted
        checkAcceptedTable(db);
        break;
      case LoadRefusal::FieldCount:
        require(db.fields.count == 0 || db.fields.count > kMaxFields, "only a bad field count is refused as such");
        break;
      case LoadRefusal::FieldWidth:
        require(hasAcceptedFieldCount(db.fields) && !everyWidthAccepted(db.fields), "only a bad width is refused as such");
        break;
      case LoadRefusal::None:
      case LoadRefusal::MissingIndex:
      case LoadRefusal::InUse:
      case LoadRefusal::UnfinishedRewrite:
      case LoadRefusal::UnfinishedEditing:
      case LoadRefusal::UnfinishedCreate:
      case LoadRefusal::CreateUndone:
        fuzz::violated("an empty index neither loads, nor is missing, in use or half rewritten or made");
    }
  } catch (const Failure& f) {
    require(f.location >= site::HeaderOpen && f.location < site::IndexOpen,
            "a header that cannot be read fails at a header site");
  }
  return 0;
}
