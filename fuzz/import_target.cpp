// Fuzz target: the import command on arbitrary bytes as the file to import. The input names the
// options (header, --truncate, a .tsv name, the code page, --delimiter, --translit, --encoding,
// --join-lines, --ignore-unknown; UTF-16 found by its byte-order mark) and up to
// four fields' widths, then gives the file. The database starts with two records. Then either
// the import is refused and the files are as they were, or it is complete: the old records and
// entries unchanged, one new record and entry for each row, and the integrity check finds
// nothing wrong. What it says on standard error is printable text whatever the file holds.
#include <sstream>

#include "common/utf8.h"
#include "control/commands/data_commands.h"
#include "control/common_options.h"
#include "dbfiles/database_check.h"
#include "fuzz_support.h"
#include "harness/fixtures.h"
#include "rows/csv.h"
#include "rows/input_text.h"
#include "rows/record_import.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

struct ImportCase {
  CommandLine line;
  std::vector<testing::FieldSpec> fields;
  std::string file;
  std::string name = fuzz::workPath("FZ");
};

ImportCase readCase(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes in{data, size};
  ImportCase c;
  // Bits 0-2: no header, --truncate, a .tsv name; 3-5 the code page; 6-7 the delimiter given.
  const std::uint8_t flags = fuzz::takeByte(in);
  c.line.action = Action::RunCommand;
  c.line.command = dataCommandNamed("import");
  if ((flags & 1) != 0) c.line.give(*optionNamed("no-header"));
  if ((flags & 2) != 0) c.line.give(kTruncateOption);
  c.line.give(kCodePageOption,
              std::to_string(supportedCodePages()[static_cast<size_t>((flags >> 3) & 7) % supportedCodePages().size()]));
  const char* const delimiters[] = {nullptr, ";", "|", "\\t"};
  if (delimiters[flags >> 6] != nullptr) c.line.give(kDelimiterOption, delimiters[flags >> 6]);
  // Bits 0-1: the fields less one; 2-3 the encoding named; 4 --join-lines; 5 --ignore-unknown;
  // 7 --translit.
  const std::uint8_t fieldsByte = fuzz::takeByte(in);
  if ((fieldsByte & 0x80) != 0) c.line.give(kTranslitOption);
  const char* const encodings[] = {nullptr, "cp1252", "latin1", "UTF-16"};
  if (encodings[(fieldsByte >> 2) & 3] != nullptr) c.line.give(kEncodingOption, encodings[(fieldsByte >> 2) & 3]);
  if ((fieldsByte & 0x10) != 0) c.line.give(*optionNamed("join-lines"));
  if ((fieldsByte & 0x20) != 0) c.line.give(*optionNamed("ignore-unknown"));
  const int count = 1 + fieldsByte % 4;
  const char* const names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < count; ++i) c.fields.push_back({names[i], fuzz::takeByte(in) % 9});
  c.file = std::string(fuzz::remainingBytes(in));
  c.line.operands = {c.name, fuzz::workPath((flags & 4) != 0 ? "in.tsv" : "in.csv")};
  return c;
}

// The rows the file holds but those of only empty values, read in the encoding and the format
// the import reads it in; -1 when it is not that.
long rowsIn(const ImportCase& c) {
  const FieldTable fields = readFieldTable(c.name + ".HDR", systemFileCalls());
  const bool header = !c.line.has(*optionNamed("no-header"));
  const InputText text(c.file, encodingOf(c.line));
  if (text.fault()) return -1;
  const CsvFormat format =
      delimiterOf(c.line) != 0
          ? csvWith(delimiterOf(c.line))
          : importFormatOf(c.line.operands[1], text.text(),
                           importColumnsFit(fields, *findCodePage(codePageOf(c.line)), header,
                                            c.line.has(*optionNamed("ignore-unknown"))));
  CsvReader csv(text.text(), format);
  long rows = 0;
  for (bool headerRead = !header; csv.next(); headerRead = true)
    if (headerRead && !csv.blankRow()) ++rows;
  return csv.fault() != CsvFault::kNone ? -1 : rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ImportCase c = readCase(data, size);
  testing::DatabaseSpec db;
  db.name = "FZ";
  db.fields = c.fields;
  db.records = {{{"ab", "cd", "ef", "gh"}}, {{"ij", "kl", "mn", "op"}}};
  testing::writeDatabase(fuzz::workPath(""), db);
  fuzz::writeFileBytes(c.line.operands[1], c.file);
  const std::string hdr = fuzz::readFileBytes(c.name + ".HDR"), inx = fuzz::readFileBytes(c.name + ".INX"),
                    dta = fuzz::readFileBytes(c.name + ".DTA");
  StringOutput out, err;
  const int status = runDataCommand(c.line, out, err, systemFileCalls());
  require(status == 0 || status == 1, "an import succeeds or is refused: " + err.text);
  for (size_t at = 0; at < err.text.size();) {
    const size_t end = err.text.find('\n', at);
    const std::string_view line = std::string_view(err.text).substr(at, end - at);
    require(printableText(line) == line, "what it says is printable text");
    at = end + 1;
  }
  require(fuzz::readFileBytes(c.name + ".HDR") == hdr, "the header is never written");
  const std::string newInx = fuzz::readFileBytes(c.name + ".INX"), newDta = fuzz::readFileBytes(c.name + ".DTA");
  if (status == 1) {
    require(newInx == inx && newDta == dta, "a refused import writes nothing");
    require(err.text.starts_with("tablorix: ") && err.text.ends_with("\n"), "a refusal says why on one line");
    return 0;
  }
  const long rows = rowsIn(c);
  size_t length = 1;
  for (const auto& f : c.fields) length += static_cast<size_t>(f.width);
  require(rows >= 0 && newDta.size() == dta.size() + static_cast<size_t>(rows) * length, "one record for every row");
  require(newDta.compare(0, dta.size(), dta) == 0, "the old records stay as they were");
  const size_t entry = 2 * c.fields.size() + 4;
  require(newInx.size() == inx.size() + static_cast<size_t>(rows) * entry, "one entry for every row");
  require(newInx.compare(0, 2 * entry, inx, 0, 2 * entry) == 0, "the old entries stay as they were");
  const CheckReport report = checkDatabase(c.name, *findCodePage(codePageOf(c.line)), systemFileCalls());
  require(report.findings.empty(), "an imported database is sound: " +
                                       (report.findings.empty() ? std::string() : report.findings[0].text));
  return 0;
}
