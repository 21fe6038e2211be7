#include "control/database_load.h"

#include "control/load_report.h"
#include "console/terminal_signals.h"

namespace tablorix {

namespace {

constexpr size_t kMessageWidth = 79;  // a message on a line of its own, the last column left free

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
  // The figure is drawn and shown once for every block read, as often as it can be seen. A
  // signal to end is honoured between the blocks, so that a slow disk does not keep the
  // program deaf to it.
  void entriesRead(int count) override {
    reportIndexProgress(console, count);
    presentScreen(console);
    if (const int signal = endSignal()) throw InputClosed{signal};
  }
  void indexRead() override { reportIndexEnd(console); }
};

// The message with the database's name as given, or with the file's name alone when that
// would not fit a line.
Text fitted(const Text& message, const Text& shorter) { return message.size() <= kMessageWidth ? message : shorter; }

Text refusalMessage(LoadRefusal refusal, const Database& db, const Text& name) {
  const Text& path = db.indexFile.path;
  const Text file = path.substr(path.rfind('/') + 1);
  switch (refusal) {
    case LoadRefusal::MissingIndex:
      return fitted(file + " is missing; tablorix --repair " + name + " makes it.",
                    file + " is missing; see tablorix --repair.");
    case LoadRefusal::UnfinishedRewrite:
      return fitted(file + " was not fully rewritten; opening " + name + " to edit finishes it.",
                    file + " was not fully rewritten; opening it to edit finishes it.");
    case LoadRefusal::UnfinishedEditing:
      return fitted(file + " lacks records an edit wrote; opening " + name + " to edit takes them in.",
                    file + " lacks records an edit wrote; opening it to edit takes them in.");
    case LoadRefusal::UnfinishedCreate:
      return fitted(lastPathPart(name) + " was not fully made; opening it to edit removes its files.",
                    "The database was not fully made; opening it to edit removes its files.");
    case LoadRefusal::CreateUndone:
      return fitted(lastPathPart(name) + " was not fully made: its files are removed.",
                    "The database was not fully made: its files are removed.");
    case LoadRefusal::InUse:
      return fitted(lastPathPart(name) + " is in use by another TABLORIX.", "The database is in use by another TABLORIX.");
    case LoadRefusal::FieldCount:
      return "Too many FIELDs, 22 maximum.";
    case LoadRefusal::FieldWidth: {
      const BadWidth bad = *firstBadWidth(db.fields);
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

std::optional<Text> loadReportedDatabase(Console& c, Database& db, const Text& name, const OpenOptions& options,
                                         Settled& settled) {
  reportHeaderLoading(c);
  ReportedSteps steps(c);
  setPrintColours(c, 2, 0);  // the report's colours, as the start screen left them
  const LoadRefusal refusal = loadDatabase(db, name, options, steps, settled);
  if (refusal != LoadRefusal::None) {
    const Text message = refusalMessage(refusal, db, name);
    reportFatal(c, message);
    return message;
  }
  reportRecordCount(c, db.index.endPos - 1, indexBytesFree(db.index));
  return std::nullopt;
}

}  // namespace tablorix
