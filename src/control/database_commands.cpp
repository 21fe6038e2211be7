/*
 * Runs one database command to its end and turns its result into text and an exit status.
 * runDatabaseCommand finds the code page, looks the command up in kCommands and calls its function
 * with a Run, which carries the command line, the code page and both outputs. Helpers that may
 * refuse print the reason themselves and return an optional status: a value means stop and pass it
 * on. Export and import load the database through loadForCommand, while create, check, repair and
 * pack hand its name to the dbfiles functions. A Failure thrown on the way is caught in
 * runDatabaseCommand alone.
 */
#include "control/database_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/text_output.h"
#include "control/error_report.h"
#include "common/utf8.h"
#include "dbfiles/database_check.h"
#include "dbfiles/database_create.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_repair.h"
#include "records/record_export.h"
#include "records/record_import.h"

namespace tablorix {

namespace {

// What a command function needs, held by reference: a Run is valid only while the command line and
// outputs given to runDatabaseCommand live. Its methods print a message and return the status to
// end with, so a command can refuse in one return statement.
struct Run {
  const CommandLine& line;
  const CodePage& cp;
  TextOutput& out;
  TextOutput& err;
  const std::string& name;  // the database, as the first operand names it

  int refuse(const std::string& file, const std::string& reason) const {
    err << "tablorix: " << file << ": " << reason << "\n";
    return command_status::Refused;
  }
  // Prints the same message as refuse but drops its status, so that a file that could not be read
  // ends with 2 instead of 1.
  int failed(const std::string& file, const std::string& reason) const {
    refuse(file, reason);
    return command_status::Failed;
  }
  int inUse() const { return refuse(name, "in use by another program (the editor or a command)"); }
};

std::string number(long n) { return std::to_string(n); }



// A file to read whole: mapped when it is a file, read in full when it is standard input ("-")
// or a pipe.
struct Input {
  // Set only for a regular file; otherwise the bytes are in read. The view from bytes() points
  // into this object, so the Input must outlive every use of it.
  std::optional<MappedFile> mapped;
  std::string read;
  std::string_view bytes() const { return mapped ? mapped->bytes() : std::string_view(read); }
};

// The input, or nothing with the errno when it cannot be opened or read.
std::optional<Input> openInput(const std::string& path, int& error) {
  // Standard input is duplicated so that the descriptor handed to FileDescriptor below is a copy
  // and not descriptor 0 itself.
  const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  RecordFile file;
  file.fd = FileDescriptor(fd);
  file.path = path;
  Input in;
  struct stat st {};
  // Decided by what the descriptor is, not by the path: standard input redirected from a regular
  // file is mapped too, while a pipe or terminal has no fixed size to map and goes to the loop
  // below.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    in.mapped.emplace(file);
    return in;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal before any byte came is no error and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    // Zero bytes is the end of the input, the only way out of the loop that gives a result; after
    // a read error the part already read is dropped.
    if (n == 0) return in;
    in.read.append(buffer, static_cast<size_t>(n));
  }
}

// Gives text for the refusals that concern a file's contents or state. InUse and None give an
// empty text, since loadForCommand deals with both before it calls this.
std::string loadRefusalReason(LoadRefusal refusal, const FieldTable& fields) {
  switch (refusal) {
    case LoadRefusal::FieldCount:
      // A count above the limit is told as kMaxFields + 1, however large the number in the header
      // is.
      return number(fields.count > kMaxFields ? kMaxFields + 1 : fields.count) + " fields; 1 to 22 allowed";
    case LoadRefusal::FieldWidth: {
      // Dereferenced without a test: this case relies on a FieldWidth refusal meaning that the
      // table holds at least one bad width.
      const BadWidth bad = *firstBadWidth(fields);
      return "field " + number(bad.field) + " has width " + number(bad.width) + "; 0 to " + number(kMaxFieldWidth) +
             " allowed";
    }
    case LoadRefusal::NoEndMarker:
      return "the index has no end marker among its first 4000 entries (--check tells more, --repair rebuilds it)";
    case LoadRefusal::MissingIndex:
      return "missing (--repair makes it from the data file)";
    case LoadRefusal::UnfinishedRewrite:
      return "a rewrite or a pack of it was cut short (opening the database to edit finishes it)";
    case LoadRefusal::InUse:
    case LoadRefusal::None:
      break;
  }
  return {};
}

// The file a refusal concerns: the index for what the index holds, else the header.
bool concernsTheIndex(LoadRefusal refusal) {
  return refusal == LoadRefusal::NoEndMarker || refusal == LoadRefusal::MissingIndex ||
         refusal == LoadRefusal::UnfinishedRewrite;
}

// Loads the database for a command; a refusal is told and ends the command.
std::optional<int> loadForCommand(const Run& r, Database& db, bool readOnly) {
  LoadSteps steps;
  const LoadRefusal refusal = loadDatabase(db, r.name, OpenOptions{IndexLayout::Decimal, readOnly}, steps);
  if (refusal == LoadRefusal::None) return std::nullopt;
  if (refusal == LoadRefusal::InUse) return r.inUse();
  return r.refuse(concernsTheIndex(refusal) ? db.indexFile.path : databaseFile(r.name, ".HDR"),
                  loadRefusalReason(refusal, db.fields));
}

// The name a new database's files get: the last part of the path in capitals, as the editor
// spells the names it opens.
std::string newDatabaseName(std::string name) {
  // Only the part after the last slash changes: "data/city" gives from = 5 and becomes
  // "data/CITY"; without a slash the whole name is changed. Letters outside a to z stay as they
  // are, and so do the directories, whose case matters to the file system.
  const size_t from = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
  std::transform(name.begin() + static_cast<long>(from), name.end(), name.begin() + static_cast<long>(from),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return name;
}

// Counts decoded characters, not bytes: "é" takes two bytes in UTF-8 and counts as 1. A field's
// width is measured with this.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t at = 0; at < s.size(); ++n) at += decodeUtf8(s, at).length;
  return n;
}

// FIELD:WIDTH operands, the width taken after the last colon.
std::optional<int> fieldsFromOperands(const Run& r, std::vector<std::pair<std::string, int>>& newFields) {
  // Operand 0 is the database's name, so the fields begin at 1.
  for (size_t i = 1; i < r.line.operands.size(); ++i) {
    const std::string& operand = r.line.operands[i];
    const size_t colon = operand.rfind(':');
    const std::string width = colon == std::string::npos ? "" : operand.substr(colon + 1);
    // At most four digits and nothing else, so std::stoi below can neither throw nor overflow.
    // Whether the width is within the limit is left to createDatabase. With the last colon as the
    // divider, "A:B:10" is the field "A:B" of width 10.
    if (width.empty() || width.size() > 4 || !std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return r.refuse(r.name, "\"" + operand + "\": FIELD:WIDTH expected, the width a number from 0 to " +
                                  number(kMaxFieldWidth));
    newFields.emplace_back(operand.substr(0, colon), std::stoi(width));
  }
  return std::nullopt;
}

// The header row's names, and for each column the length of its longest value (at least 1).
std::optional<int> fieldsFromFile(const Run& r, std::vector<std::pair<std::string, int>>& newFields) {
  const std::string& path = r.line.fieldsFrom;
  int error = 0;
  const std::optional<Input> input = openInput(path, error);
  if (!input) return r.failed(path, std::strerror(error));
  const std::string_view contents = input->bytes();
  const CsvContents csv = readCsv(contents, importFormatOf(path, contents));
  if (csv.fault != CsvFault::kNone)
    return r.refuse(path + ":" + number(csv.line), "character " + number(csv.column) + ": not CSV as RFC 4180 writes it");
  if (csv.records.empty()) return r.refuse(path, "no header row naming the fields");
  for (const Text& name : csv.records[0].fields) {
    const size_t first = name.find_first_not_of(' ');
    // Blanks around a name are cut: for "  City " first is 2 and the last letter is at 5, so 4
    // characters are taken. A name of blanks alone becomes empty, as substr would throw with npos.
    // The width starts at 1, so a column without values still gets one.
    newFields.emplace_back(first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1), 1);
  }
  for (size_t k = 1; k < csv.records.size(); ++k) {
    const CsvRecord& row = csv.records[k];
    // Rows must match the header in length, which also keeps row.fields[c] below within bounds.
    if (row.fields.size() != newFields.size())
      return r.refuse(path + ":" + number(row.line), number(static_cast<long>(row.fields.size())) + " values, " +
                                                         number(static_cast<long>(newFields.size())) + " expected");
    for (size_t c = 0; c < newFields.size(); ++c) {
      std::string_view v = row.fields[c];
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      // Trailing blanks are already cut from v and do not widen the field. The cap at 9999 keeps
      // the length well inside an int before the cast.
      newFields[c].second = std::max(newFields[c].second, static_cast<int>(std::min<size_t>(utf8Length(v), 9999)));
    }
  }
  return std::nullopt;
}

// Keeps two lists in the same order: newFields with the names in UTF-8, used in messages, and
// fields with the names in the code page's bytes, given to createDatabase. A name that the code
// page cannot hold is refused before any file is made.
int createCommand(const Run& r) {
  std::vector<std::pair<std::string, int>> newFields;
  if (const auto refused = r.line.fieldsFrom.empty() ? fieldsFromOperands(r, newFields) : fieldsFromFile(r, newFields))
    return *refused;
  std::vector<NewField> fields;
  for (const auto& [name, width] : newFields) {
    const FromUtf8Result bytes = fromUtf8(r.cp, name);
    if (bytes.outcome != FromUtf8Outcome::kConverted)
      return r.refuse(r.name, "field name \"" + name + "\": character " + number(bytes.position) +
                                  " is not in code page " + number(r.cp.number));
    fields.push_back({bytes.bytes, width});
  }
  const std::string name = newDatabaseName(r.name);
  const CreateResult result = createDatabase(name, fields);
  // result.field counts from 1, hence the - 1. Called only for refusals about one field, because
  // the index means nothing for the others.
  const auto fieldName = [&] { return "field " + number(result.field) + " (\"" + newFields[static_cast<size_t>(result.field - 1)].first + "\")"; };
  switch (result.refusal) {
    case CreateRefusal::None:
      return command_status::Success;
    case CreateRefusal::FieldCount:
      return r.refuse(name, number(static_cast<long>(fields.size())) + " fields; 1 to 22 allowed");
    case CreateRefusal::FieldWidth:
      return r.refuse(name, fieldName() + ": width " + number(newFields[static_cast<size_t>(result.field - 1)].second) +
                                "; 0 to " + number(kMaxFieldWidth) + " allowed");
    case CreateRefusal::FieldName:
      return r.refuse(name, fieldName() + ": a name has at most 12 characters, no blank at either end, and no comma, "
                                          "double quote or control character");
    case CreateRefusal::Exists:
      return r.refuse(result.existing, "exists already; --create makes only new databases");
  }
  return command_status::Refused;
}

// Csv leaves the switch for the return below; with no default label, a compiler can warn when a
// format is added and not handled here.
RowFormat rowFormatOf(ExportFormat f) {
  switch (f) {
    case ExportFormat::Tsv: return RowFormat::Tsv;
    case ExportFormat::Json: return RowFormat::Json;
    case ExportFormat::JsonLines: return RowFormat::JsonLines;
    case ExportFormat::Csv: break;
  }
  return RowFormat::Csv;
}

// Loads the database read-only and writes the rows to r.out. Entries that cannot be read are told
// on r.err, so the messages do not mix with the exported rows, and they do not change the status:
// the export still ends with Success.
int exportCommand(const Run& r) {
  Database db;
  if (const auto refused = loadForCommand(r, db, true)) return *refused;
  openDataFile(db, r.name, true);
  const MappedFile data(db.dataFile);
  const std::vector<int> unreadable =
      exportRecords(db, data.bytes(), r.cp, ExportOptions{rowFormatOf(r.line.exportFormat), r.line.withDeleted}, r.out);
  for (const int p : unreadable)
    r.err << "tablorix: " << db.indexFile.path << ": entry " << p << " names no record that can be read; left out\n";
  return command_status::Success;
}

// Opens the input before the database, so an unreadable file ends the command without the database
// being loaded. The input stays in scope to the end, since contents is a view into it.
int importCommand(const Run& r) {
  const std::string& path = r.line.operands.at(1);
  int error = 0;
  const std::optional<Input> input = openInput(path, error);
  if (!input) return r.failed(path, std::strerror(error));
  const std::string_view contents = input->bytes();
  Database db;
  if (const auto refused = loadForCommand(r, db, false)) return *refused;
  openDataFile(db, r.name);
  ImportOptions options;
  options.format = &importFormatOf(path, contents);
  options.header = !r.line.noHeader;
  options.truncate = r.line.truncate;
  // All rows are read and checked against the fields and the room left in the index before one is
  // appended; a fault in the last row therefore returns with none of them added.
  const ImportRows rows = readImportRows(db.fields, r.cp, contents, options, importRoom(db.index));
  if (rows.fault) return r.refuse(path + ":" + number(rows.fault->line), rows.fault->text);
  appendImportedRows(db, rows);
  return command_status::Success;
}

// Does not go through loadForCommand, so a database that loading would refuse can still be handed
// to the check. Findings are the command's result and go to r.out, not r.err; a single one makes
// the status Refused, which lets a script test for a sound database.
int checkCommand(const Run& r) {
  const CheckReport report = checkDatabase(r.name, r.cp);
  if (report.inUse) return r.inUse();
  for (const CheckFinding& f : report.findings) r.out << f.file << ": " << f.text << "\n";
  r.out << checkSummary(r.name, report) << "\n";
  return report.findings.empty() ? command_status::Success : command_status::Refused;
}

// Serves both Repair and Pack, which return the same RebuildResult and share their refusals; pack
// chooses the function called and the wording of the result line.
int rebuildCommand(const Run& r) {
  const bool pack = r.line.command == Command::Pack;
  const RebuildResult result = pack ? packDatabase(r.name) : repairDatabase(r.name);
  const std::string header = databaseFile(r.name, ".HDR");
  switch (result.refusal) {
    case RebuildRefusal::None:
      break;
    case RebuildRefusal::InUse:
      return r.inUse();
    case RebuildRefusal::FieldCount:
      return r.refuse(header, "the header needs 1 to 22 fields before the index can be rebuilt");
    case RebuildRefusal::FieldWidth:
      return r.refuse(header, "a field width outside 0 to " + number(kMaxFieldWidth) + "; the index cannot be rebuilt");
    case RebuildRefusal::TooManyRecords:
      return r.refuse(databaseFile(r.name, ".DTA"), "more than " + number(kIndexLoadLimit - 1) +
                                                       " records to keep; an index holds no more");
  }
  const std::string index = databaseFile(r.name, ".INX");
  r.out << r.name << ": " << (pack ? "packed: " : "index rebuilt: ") << result.kept << " records";
  if (pack) r.out << ", " << result.dropped << " left out";
  r.out << ", " << (result.layout == IndexLayout::Decimal ? "decimal" : "binary") << " record numbers";
  if (pack) r.out << "; the old data file is " << backupFilePath(databaseFile(r.name, ".DTA"));
  if (result.indexBackedUp) r.out << (pack ? " and the old index " : "; the old index is ") << backupFilePath(index);
  r.out << "\n";
  return command_status::Success;
}

struct CommandEntry {
  Command command;
  int (*run)(const Run&);
};

// A command absent from this table is answered with "no database command to run".
constexpr CommandEntry kCommands[] = {
    {Command::Create, createCommand}, {Command::Export, exportCommand}, {Command::Import, importCommand},
    {Command::Check, checkCommand},   {Command::Repair, rebuildCommand}, {Command::Pack, rebuildCommand},
};

}  // namespace

int runDatabaseCommand(const CommandLine& line, TextOutput& out, TextOutput& err) {
  const CodePage* cp = findCodePage(line.codePage);
  if (cp == nullptr) {
    err << "tablorix: code page " << line.codePage << " is not known\n";
    return command_status::Refused;
  }
  const auto entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const CommandEntry& e) { return e.command == line.command; });
  // The operands are tested here because operands[0] is read just below, and the command functions
  // take the name for granted.
  if (entry == std::end(kCommands) || line.operands.empty()) {
    err << "tablorix: no database command to run\n";
    return command_status::Refused;
  }
  const Run run{line, *cp, out, err, line.operands[0]};
  try {
    return entry->run(run);
  } catch (const Failure& f) {
    // A Failure that names no file is told with the database's name in its place, so the message
    // still says what it concerns.
    err << "tablorix: " << failureFileMessage(f.file.empty() ? Failure{f.code, f.location, run.name, f.keptIn} : f) << "\n";
    return command_status::Failed;
  }
}

}  // namespace tablorix
