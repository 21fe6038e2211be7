// --export[=FORMAT] NAME [--with-deleted] [--with-numbers] [--where=EXPR]... [--delimiter=C]
// [-o FILE] [--no-header] [--bom] [--lf]: the records as rows on standard output, or in FILE.
#include <optional>
#include <string>

#include "common/code_page_guess.h"
#include "control/commands/command_load.h"
#include "control/commands/data_command.h"
#include "control/commands/index_findings.h"
#include "control/commands/where_option.h"
#include "control/commands/results_output.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_ops.h"
#include "rows/record_export.h"

namespace tablorix {

namespace {

// A database exported as 437 whose letters look far more like another code page's: a wrong
// code page garbles every accented letter without a word, so the export says so.
// data: the first kCodePageGuessBytes of the data file.
void warnOfCodePage(const CommandRun& r, const FieldTable& fields, const Text& data, CommandOutcome& outcome) {
  // The field labels are weighed along with the data, so their letters count even where the
  // records hold few. The space after each keeps neighbouring labels from running into one word.
  Text labels;
  for (int i = 1; i <= fields.count; ++i) labels += fieldAt(fields, i).label + " ";
  const CodePageGuess guess = guessCodePage(labels + Text(data));
  // A guess that is only slightly better stays unsaid: the warning needs a clear lead over the
  // code page in use.
  if (!guess.farBetterThan(r.cp.number)) return;
  const std::string best = std::to_string(guess.best());
  outcome.messages.push_back({r.name, "its letters look like code page " + best + " rather than " +
                                          std::to_string(r.cp.number) + " (--codepage=" + best +
                                          " exports them so; --info tells more)"});
}

const CommandOption kWithDeleted{"with-deleted"};
const CommandOption kWithNumbers{"with-numbers"};
const CommandOption kByteOrderMark{"bom"};
const CommandOption kLineFeed{"lf"};

// Three results: CSV when --export has no value, the format when the value names one, and nullopt
// when it names none.
std::optional<RowFormat> formatGiven(const CommandLine& line) {
  const std::optional<std::string> value = line.value(line.command->option);
  return value ? rowFormatNamed(*value) : RowFormat::Csv;
}

// An empty string accepts the value; otherwise the text lists the formats there are. runExport
// dereferences formatGiven without asking, so it relies on unknown names being turned down here.
std::string formatFault(const std::string& value) {
  return rowFormatNamed(value) ? "" : "not an export format (" + rowFormatNames() + ")";
}

[[gnu::cold]] CommandOutcome runExport(const CommandRun& r) {
  SelectedDatabase s;
  if (auto refused = loadSelected(r, s, true)) return *refused;
  const Database& db = s.db;
  const Selection& selection = *s.selection;
  DataRecords& records = *s.records;
  // Weighed before writeResults is called, so a refused index ends the command without a row
  // written.
  IndexFindings findings = weighIndex(r, db, records, IndexUse::Export);
  if (findings.refused) return *findings.refused;
  const bool withDeleted = r.line.has(kWithDeleted);
  const char delimiter = delimiterOf(r.line);
  // A delimiter of 0 stands for none given and becomes a comma. The where pointer is null when the
  // selection takes all records, which also keeps the --where remark out of the summary; otherwise
  // it points into s, which must outlive the export.
  const ExportOptions options{*formatGiven(r.line), withDeleted, delimiter != 0 ? delimiter : ',',
                              !r.line.has(kNoHeaderOption), r.line.has(kByteOrderMark), r.line.has(kLineFeed),
                              r.line.has(kWithNumbers), selection.takesAll() ? nullptr : &selection};
  // Cold as the command's run is (data_command.h): called through a std::function, not by it.
  return writeResults(r, db, [&](TextOutput& out) __attribute__((cold)) {
    const ExportResult result = exportRecords(db, records, r.cp, options, out);
    // The warnings are moved out of findings, captured by reference, so a second call of this
    // lambda would find them gone.
    CommandOutcome outcome{command_status::Success, std::move(findings.warnings)};
    // A code page given on the line is taken as meant and not questioned. The guess reads only the
    // start of the data file, and its warning leaves the status at success.
    if (!r.line.has(kCodePageOption))
      warnOfCodePage(r, db.fields, readWholeFile(db.dataFile, static_cast<long>(kCodePageGuessBytes)), outcome);
    // The rows exported are still good, so this too is a message beside a successful status, not a
    // refusal.
    if (r.settled.pending.settlement == Settlement::TakenBack)
      outcome.messages.push_back({r.settled.pending.file, "a change was cut short before its commit point; what it "
                                                          "wrote is left out, and the next editor or command that "
                                                          "changes the database takes it back"});
    // The deleted are counted within the rows: 40 rows with 3 deleted ones add ", 3 of them
    // deleted". With --with-deleted that part is there even when the number is 0.
    outcome.summary = {r.name, counted(result.rows, "record") + " exported" +
                                   (withDeleted ? ", " + std::to_string(result.deleted) + " of them deleted" : "") +
                                   (options.where != nullptr ? " (those --where takes)" : "")};
    return outcome;
  });
}

// Works by format: --export=tsv takes --bom but not --lf, and --export=json takes neither. Of
// several options that do not fit, the first in the order of the loops is the one reported.
void checkExportLine(const CommandLine& line) {
  for (const CommandOption* csvOnly : {&kDelimiterOption, &kLineFeed})
    if (line.has(*csvOnly) && formatGiven(line) != RowFormat::Csv)
      throw UsageError{"--" + std::string(csvOnly->name) + " goes only with CSV (--export or --export=csv)"};
  // An unknown format gives nullopt, which equals neither format, so it counts as not being rows.
  const bool rows = formatGiven(line) == RowFormat::Csv || formatGiven(line) == RowFormat::Tsv;
  for (const CommandOption* rowsOnly : {&kNoHeaderOption, &kByteOrderMark})
    if (line.has(*rowsOnly) && !rows)
      throw UsageError{"--" + std::string(rowsOnly->name) + " goes only with CSV and TSV (--export, --export=tsv)"};
}

// The code page and verbose options are missing here although the export heeds them: they are read
// for every command, not for this one alone.
constexpr const CommandOption* kOptions[] = {&kWithDeleted,    &kWithNumbers,   &kWhereOption,
                                             &kDecimalCommaOption, &kDelimiterOption, &kOutputOption,
                                             &kNoHeaderOption, &kByteOrderMark, &kLineFeed};

}  // namespace

// The value is optional, so a bare --export is valid and means CSV; formatFault judges a value
// that is given. The definition is extern so that the command table can refer to it from another
// file.
extern const DataCommand kExportCommand{
    {"export", OptionValue::Optional, 0, formatFault},
    "      --export[=csv|tsv|json|jsonl] NAME [--with-deleted] [--with-numbers]\n"
    "               [--where=EXPR]... [--decimal-comma] [--delimiter=C] [-o FILE]\n"
    "               [--no-header] [--bom] [--lf]\n"
    "                       write every live record in index order, a header row\n"
    "                       first (UTF-8, CSV by default; --with-deleted adds the\n"
    "                       deleted ones and a column \"deleted\", --with-numbers a\n"
    "                       first column \"record\", the record's number; --where\n"
    "                       takes only the records where FIELD=TEXT (begins with),\n"
    "                       ==TEXT, !=TEXT, ~RE, ~*RE (case and accents aside), <N,\n"
    "                       <=N, >N or >=N holds, each --where given);\n"
    "                       -o, --output=FILE writes FILE.~NEW~ and renames it over\n"
    "                       FILE once whole; --bom puts a UTF-8 byte-order mark\n"
    "                       first, --lf ends CSV's lines with LF alone\n",
    kOptions,
    onlyTheName,
    runExport,
    checkExportLine,
};

}  // namespace tablorix
