#include "control/database_load.h"

#include "control/load_report.h"
#include "dbfiles/database_open.h"

namespace tablorix {

namespace {

struct ReportedSteps final : LoadSteps {
  Console& console;
  explicit ReportedSteps(Console& c) : console(c) {}

  void headerRead(const FieldTable& fields, int entryLength) override {
    reportHeaderCounts(console, fields.count, fields.recordLength, entryLength);
  }
  void indexLoading() override {
    reportIndexLoading(console);
    presentScreen(console);  // the report is seen while the index loads
  }
  // The figure is drawn once for every block read: the terminal shows the report before the
  // load and after it, so the figures between are never seen.
  void entriesRead(int count) override { reportIndexProgress(console, count); }
  void indexRead() override { reportIndexEnd(console); }
};

Text refusalMessage(LoadRefusal refusal, const FieldTable& fields) {
  switch (refusal) {
    case LoadRefusal::InUse:
      return "Database is in use by another TABLORIX.";
    case LoadRefusal::FieldCount:
      return "Too many FIELDs, 22 maximum.";
    case LoadRefusal::FieldWidth: {
      const BadWidth bad = *firstBadWidth(fields);
      return "Width of field " + std::to_string(bad.field) + " is " + std::to_string(bad.width) + ", 0 to " +
             std::to_string(kMaxFieldWidth) + " allowed.";
    }
    case LoadRefusal::NoEndMarker:
      return "Too many records, 4000 is maximum.";
    case LoadRefusal::None:
      break;
  }
  return {};
}

}  // namespace

void loadReportedDatabase(Console& c, Database& db, const Text& name, const OpenOptions& options) {
  reportHeaderLoading(c);
  ReportedSteps steps(c);
  setPrintColours(c, 2, 0);  // the report's colours, as the start screen left them
  const LoadRefusal refusal = loadDatabase(db, name, options, steps);
  if (refusal != LoadRefusal::None) reportFatal(c, refusalMessage(refusal, db.fields));
  reportRecordCount(c, db.index.endPos - 1, indexBytesFree(db.index));
}

}  // namespace tablorix
