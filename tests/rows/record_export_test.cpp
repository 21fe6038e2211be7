#include "rows/record_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "dbfiles/file_ops.h"
#include "dbfiles/unit_support.h"
#include "rows/csv.h"
#include "rows/formats_check.h"
#include "rows/json.h"
#include "rows/record_import.h"

namespace tablorix::testing {
namespace {

// NAME 12, CITY 8, NOTE 6 (records of 27 characters) in code page 437: values that need quotes,
// characters above 127, PC glyph bytes and code 0; a deleted entry, an entry naming record 0,
// a live entry over a deleted record and one naming a record below 1.
const std::vector<FieldSpec> kFields = {{"NAME", 12}, {"CITY", 8}, {"NOTE", 6}};

void writeMixed(const FileDir& d) {
  const auto rec = [](const std::vector<std::string>& v) { return dataRecord(kFields, v); };
  // A whole record of slashes: 12 + 8 + 6 characters of fields and one more.
  const std::string deleted(27, '/');
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", rec({"Smith, Jr.", "Malm\x94", "a\"b"}) + rec({" lead", "x\x01y", std::string("p\0q\0", 4)}) +
                           deleted + rec({"Tab\x09"}) + deleted);
  // An entry is two characters from each field, then a record number of four: "Smith, Jr.",
  // "Malm\x94" and "a\"b" give SmMaa" and 0001. The entries numbered 0000 and -003 have no row in
  // the expected exports.
  d.write("SALES.INX", "SmMaa\"0001" " lx\x01p 0002" "/rXX  0003" "Ta    0004" "Zz    0000" "//////0005"
                       "Yy    -003" + endMarker(10));
}

// The header, then records 1, 2 and 4 as the default code page reads them: \x94 is ö, \x01 is ☺
// and \x09 is ○. Code 0 reads as a blank, and trailing blanks go, so "p\0q\0" becomes "p q".
const std::vector<std::vector<std::string>> kLiveRows = {
    {"NAME", "CITY", "NOTE"}, {"Smith, Jr.", "Malmö", "a\"b"}, {" lead", "x☺y", "p q"}, {"Tab○", "", ""}};

struct Exported {
  std::string text;
};

Exported exportOf(const FileDir& d, const ExportOptions& options, const CodePage& cp = defaultCodePage()) {
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  const RecordFile data = openRecordFileForReading(d.path("SALES.DTA"), 27, FileRole::Data, systemFileCalls());
  StringOutput out;
  Exported e;
  DataRecords records(l.db.fields, data);
  exportRecords(l.db, records, cp, options, out);
  e.text = out.text;
  return e;
}

TEST(Export, WritesEachFormatByteForByte) {
  FileDir d;
  writeMixed(d);
  // With deleted records asked for, their slashes are exported as field values, 12, 8 and 6 of
  // them, and the added column says 1, or true in JSON.
  const std::string slashes = "////////////,////////,//////";
  // Quoting follows the delimiter: "Smith, Jr." is quoted between commas and bare between
  // semicolons. A leading blank is quoted in CSV with either delimiter, while TSV leaves both it
  // and the quote in a"b as they are.
  const struct {
    ExportOptions options;
    std::string expected;
  } cases[] = {
      {{RowFormat::Csv, false},
       "NAME,CITY,NOTE\r\n\"Smith, Jr.\",Malmö,\"a\"\"b\"\r\n\" lead\",x☺y,p q\r\nTab○,,\r\n"},
      {{RowFormat::Csv, true},
       "NAME,CITY,NOTE,deleted\r\n\"Smith, Jr.\",Malmö,\"a\"\"b\",0\r\n\" lead\",x☺y,p q,0\r\n" + slashes +
           ",1\r\nTab○,,,0\r\n" + slashes + ",1\r\n"},
      {{RowFormat::Tsv, false}, "NAME\tCITY\tNOTE\nSmith, Jr.\tMalmö\ta\"b\n lead\tx☺y\tp q\nTab○\t\t\n"},
      {{RowFormat::Csv, true, ';'},
       "NAME;CITY;NOTE;deleted\r\nSmith, Jr.;Malmö;\"a\"\"b\";0\r\n\" lead\";x☺y;p q;0\r\n////////////;////////;//////"
       ";1\r\nTab○;;;0\r\n////////////;////////;//////;1\r\n"},
      {{RowFormat::Json, false},
       "[\n{\"NAME\":\"Smith, Jr.\",\"CITY\":\"Malmö\",\"NOTE\":\"a\\\"b\"},\n"
       "{\"NAME\":\" lead\",\"CITY\":\"x☺y\",\"NOTE\":\"p q\"},\n{\"NAME\":\"Tab○\",\"CITY\":\"\",\"NOTE\":\"\"}\n]\n"},
      {{RowFormat::JsonLines, true},
       "{\"NAME\":\"Smith, Jr.\",\"CITY\":\"Malmö\",\"NOTE\":\"a\\\"b\",\"deleted\":false}\n"
       "{\"NAME\":\" lead\",\"CITY\":\"x☺y\",\"NOTE\":\"p q\",\"deleted\":false}\n"
       "{\"NAME\":\"////////////\",\"CITY\":\"////////\",\"NOTE\":\"//////\",\"deleted\":true}\n"
       "{\"NAME\":\"Tab○\",\"CITY\":\"\",\"NOTE\":\"\",\"deleted\":false}\n"
       "{\"NAME\":\"////////////\",\"CITY\":\"////////\",\"NOTE\":\"//////\",\"deleted\":true}\n"},
  };
  for (const auto& c : cases) {
    const Exported e = exportOf(d, c.options);
    EXPECT_EQ(e.text, c.expected) << static_cast<int>(c.options.format) << c.options.withDeleted << c.options.delimiter;
  }
}

// Values of printable ASCII alone, which most are and which are written as they stand, hold
// what each format escapes: the backslash, the quote, the delimiter, a blank first; also past
// their first eight bytes.
TEST(Export, EscapesWhatEachFormatEscapesInPlainValues) {
  FileDir d;
  const std::vector<FieldSpec> fields = {{"NOTE", 12}};
  const auto rec = [&](const std::string& v) { return dataRecord(fields, {v}); };
  d.write("SALES.HDR", headerFile(fields));
  d.write("SALES.DTA", rec("C:\\dir") + rec("abcdefgh\\ij") + rec("abcdefgh;ij") + rec("abcdefgh\"ij") + rec(" x") +
                           rec("abcdefgh,ij"));
  d.write("SALES.INX", "C:0001" "ab0002" "ab0003" "ab0004" " x0005" "ab0006" + endMarker(6));
  const struct {
    ExportOptions options;
    std::string expected;
  } cases[] = {
      {{RowFormat::Csv, false, ';'},
       "NOTE\r\nC:\\dir\r\nabcdefgh\\ij\r\n\"abcdefgh;ij\"\r\n\"abcdefgh\"\"ij\"\r\n\" x\"\r\nabcdefgh,ij\r\n"},
      {{RowFormat::Tsv, false},
       "NOTE\nC:\\\\dir\nabcdefgh\\\\ij\nabcdefgh;ij\nabcdefgh\"ij\n x\nabcdefgh,ij\n"},
      {{RowFormat::JsonLines, false},
       "{\"NOTE\":\"C:\\\\dir\"}\n{\"NOTE\":\"abcdefgh\\\\ij\"}\n{\"NOTE\":\"abcdefgh;ij\"}\n"
       "{\"NOTE\":\"abcdefgh\\\"ij\"}\n{\"NOTE\":\" x\"}\n{\"NOTE\":\"abcdefgh,ij\"}\n"},
  };
  for (const auto& c : cases) {
    LoadedDatabase l;
    load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    ASSERT_EQ(l.refusal, LoadRefusal::None);
    StringOutput out;
    const std::string data = d.read("SALES.DTA");
    DataRecords records(l.db.fields, data);
    exportRecords(l.db, records, defaultCodePage(), c.options, out);
    EXPECT_EQ(out.text, c.expected) << static_cast<int>(c.options.format);
  }
}

// A record of only empty fields (blanks, or code 0) is no blank line and no blank row, which
// the import passes over: its last value is written "" (TSV: \N), and it is imported again.
TEST(Export, ARecordOfEmptyFieldsIsWrittenSoThatTheImportTakesIt) {
  FileDir d;
  d.write("SALES.HDR", headerFile(kFields));
  d.write("SALES.DTA", dataRecord(kFields, {}) + std::string(26, '\0') + " ");
  d.write("SALES.INX", "      0001" "      0002" + endMarker(10));
  const struct {
    RowFormat format;
    CsvFormat read;
    std::string expected;
  } cases[] = {
      {RowFormat::Csv, kCsv, "NAME,CITY,NOTE\r\n,,\"\"\r\n,,\"\"\r\n"},
      {RowFormat::Tsv, kTsv, "NAME\tCITY\tNOTE\n\t\t\\N\n\t\t\\N\n"},
  };
  for (const auto& c : cases) {
    const std::string text = exportOf(d, {c.format, false}).text;
    EXPECT_EQ(text, c.expected);
    ImportOptions options;
    options.format = c.read;
    const ImportRows rows = readImportRows(readFieldTable(d.path("SALES.HDR"), systemFileCalls()), defaultCodePage(),
                                           text, options, 10);
    EXPECT_EQ(rows.count, 2) << text;
    EXPECT_EQ(rows.blankRows, 0) << text;
  }
}

// Fields of every width a group of sixteen bytes can end in, 0 and 1 and the widest among them,
// and records read across the data file's blocks: each record plain but for one byte, which
// stands in turn at every position of every field and is in turn each byte a format escapes or
// converts; values of blanks alone, of the field's whole width, with a blank first, with code 0
// after them or first, with a byte escaped beside one converted. Each row is what the conversion
// of each value alone writes, in three code pages.
TEST(Export, WritesEachFieldAsItsValueAloneIsWritten) {
  const std::vector<FieldSpec> fields = {{"ONE", 1},  {"NONE", 0},    {"FIFTEEN", 15}, {"SIXTEEN", 16},
                                         {"SEVENTEEN", 17}, {"WIDEST", 65}, {"SIXTY4", 64},  {"TWO", 2}};
  int length = 1;
  for (const FieldSpec& f : fields) length += f.width;
  const std::string odd = std::string("\",;\\\t\r\n\x7f\x1f\x80\xe9\xff", 12) + std::string(1, '\0');
  std::vector<std::vector<std::string>> values;  // each field's bytes, of its whole width
  const auto plain = [&](size_t record, const FieldSpec& f) {
    // Letters up to a length that changes from record to record, then blanks.
    std::string v(static_cast<size_t>(f.width), ' ');
    const size_t letters = f.width == 0 ? 0 : (record * 7 + static_cast<size_t>(f.width)) % (static_cast<size_t>(f.width) + 1);
    for (size_t i = 0; i < letters; ++i) v[i] = static_cast<char>('a' + (record + i) % 26);
    return v;
  };
  for (size_t f = 0; f < fields.size(); ++f)
    for (int at = 0; at < fields[f].width; ++at)
      for (const char c : odd) {
        std::vector<std::string> r;
        for (const FieldSpec& each : fields) r.push_back(plain(values.size(), each));
        r[f][static_cast<size_t>(at)] = c;
        values.push_back(r);
      }
  for (const std::string& special : {std::string(" lead"), std::string("full"), std::string("ab\0\0", 4), std::string(),
                                     std::string("a\0\"b", 4), std::string("\0a", 2), std::string("\xe9\"\0\\", 4)}) {
    std::vector<std::string> r;
    for (const FieldSpec& f : fields) {
      std::string v = special == "full" ? std::string(static_cast<size_t>(f.width), 'w') : special;
      v.resize(static_cast<size_t>(f.width), ' ');
      r.push_back(v);
    }
    values.push_back(r);
  }
  ASSERT_LT(values.size(), 4000u);  // as many entries as the index loads
  std::string data, index;
  for (size_t n = 0; n < values.size(); ++n) {
    for (const std::string& v : values[n]) data += v;
    data += ' ';
    index += std::string(2 * fields.size(), 'k') + decimalNumber(static_cast<int>(n + 1));
  }
  ASSERT_EQ(data.size(), values.size() * static_cast<size_t>(length));
  ASSERT_GT(data.size(), 3u * static_cast<size_t>(DataRecords::kBlockBytes));
  FileDir d;
  d.write("SALES.HDR", headerFile(fields));
  d.write("SALES.DTA", data);
  d.write("SALES.INX", index + endMarker(static_cast<int>(2 * fields.size() + 4)));
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  ASSERT_EQ(l.refusal, LoadRefusal::None);
  const struct {
    ExportOptions options;
    CsvFormat csv;
  } cases[] = {{{RowFormat::Csv, false}, kCsv},
               {{RowFormat::Csv, false, ';'}, csvWith(';')},
               {{RowFormat::Tsv, false}, kTsv},
               {{RowFormat::JsonLines, false}, kCsv},
               {{RowFormat::Json, false}, kCsv}};
  // In the code page of PC-DOS, whose control codes are glyphs, and in two others.
  for (const int number : {437, 1252, 850}) {
    ASSERT_NE(findCodePage(number), nullptr);
    const CodePage& cp = *findCodePage(number);
    const std::vector<Text> names = exportedFieldNames(l.db.fields, cp);
    for (const auto& c : cases) {
      const bool json = c.options.format == RowFormat::Json || c.options.format == RowFormat::JsonLines;
      std::string expected = json ? "" : [&] {
        std::string header;
        appendCsvRecord(header, names, c.csv);
        return header;
      }();
      if (c.options.format == RowFormat::Json) expected += "[";
      std::vector<Text> exported;
      for (size_t n = 0; n < values.size(); ++n) {
        std::string record;
        for (const std::string& v : values[n]) record += v;
        record += ' ';
        exportedValues(l.db.fields, cp, record, exported);
        if (c.options.format == RowFormat::Json) expected += n == 0 ? "\n" : ",\n";
        if (json) appendJsonObject(expected, names, exported);
        if (c.options.format == RowFormat::JsonLines) expected += "\n";
        if (!json) appendCsvRecord(expected, exported, c.csv);
      }
      if (c.options.format == RowFormat::Json) expected += "\n]\n";
      // Read from the file a block at a time, and from the data in memory, whose last record ends
      // where the data does.
      const RecordFile file = openRecordFileForReading(d.path("SALES.DTA"), length, FileRole::Data, systemFileCalls());
      DataRecords fromFile(l.db.fields, file), inMemory(l.db.fields, data);
      for (DataRecords* records : {&fromFile, &inMemory}) {
        StringOutput out;
        const ExportResult result = exportRecords(l.db, *records, cp, c.options, out);
        EXPECT_EQ(result.rows, static_cast<int>(values.size()));
        ASSERT_EQ(out.text.size(), expected.size()) << static_cast<int>(c.options.format);
        for (size_t at = 0; at < expected.size(); ++at)
          ASSERT_EQ(out.text[at], expected[at]) << number << " " << static_cast<int>(c.options.format) << " at " << at
                                                << ": " << expected.substr(expected.rfind('\n', at) + 1, 200);
      }
    }
  }
}

// A command that picks the records itself writes them as the export does, with its own columns
// put first, in the header row too, and a value converted where one is not plain.
TEST(Export, WritesRowsOneAtATimeWithColumnsPutFirst) {
  FileDir d;
  writeMixed(d);
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  ASSERT_EQ(l.refusal, LoadRefusal::None);
  const std::string data = d.read("SALES.DTA");
  DataRecords records(l.db.fields, data);
  const struct {
    ExportOptions options;
    std::string expected;
  } cases[] = {
      {{RowFormat::Csv, false, ',', true, false, false, true},
       "group,record,NAME,CITY,NOTE\r\n7,2,\" lead\",x☺y,p q\r\n8,1,\"Smith, Jr.\",Malmö,\"a\"\"b\"\r\n"},
      {{RowFormat::JsonLines, true},
       "{\"group\":7,\"NAME\":\" lead\",\"CITY\":\"x☺y\",\"NOTE\":\"p q\",\"deleted\":false}\n"
       "{\"group\":8,\"NAME\":\"Smith, Jr.\",\"CITY\":\"Malmö\",\"NOTE\":\"a\\\"b\",\"deleted\":false}\n"},
  };
  for (const auto& c : cases) {
    const bool json = c.options.format == RowFormat::JsonLines;
    StringOutput out;
    RowsWriter rows(l.db.fields, defaultCodePage(), c.options, out, "group,");
    rows.add(records.at(2), 2, false, json ? "\"group\":7," : "7,");
    rows.add(records.at(1), 1, false, json ? "\"group\":8," : "8,");
    EXPECT_EQ(rows.end(), 2);
    EXPECT_EQ(out.text, c.expected);
  }
}

TEST(Export, AnEmptyDatabaseGivesTheHeaderRowOrAnEmptyArray) {
  FileDir d;
  d.write("SALES.HDR", headerFile(kFields));
  // Only an end marker, its last four characters given as the digits 0000; no SALES.DTA is written
  // beside it.
  d.write("SALES.INX", endMarker(6) + "0000");
  EXPECT_EQ(exportOf(d, {RowFormat::Csv, false}).text, "NAME,CITY,NOTE\r\n");
  EXPECT_EQ(exportOf(d, {RowFormat::Json, false}).text, "[]\n");
  // JSON Lines has neither a header row nor brackets, so no records means no bytes at all.
  EXPECT_EQ(exportOf(d, {RowFormat::JsonLines, false}).text, "");
}

TEST(Export, NamesItsFormatsInAnyCase) {
  EXPECT_EQ(rowFormatNamed("CSV"), RowFormat::Csv);
  EXPECT_EQ(rowFormatNamed("Json"), RowFormat::Json);
  EXPECT_EQ(rowFormatNamed("jsonL"), RowFormat::JsonLines);
  EXPECT_EQ(rowFormatNamed("tsv"), RowFormat::Tsv);
  EXPECT_EQ(rowFormatNamed("xml"), std::nullopt);
  EXPECT_EQ(rowFormatNames(), "csv, tsv, json, jsonl");
}

TEST(Export, ConvertsFromTheCodePageNamed) {
  FileDir d;
  writeMixed(d);
  // The byte \x94 after "Malm" is ö in code page 437 but ” in 1252, so the same files must give
  // different text.
  EXPECT_NE(exportOf(d, {RowFormat::Csv, false}, *findCodePage(1252)).text.find("Malm”"), std::string::npos);
}

// Returns the command's standard output. It is read to the end before pclose waits for the exit,
// since a command with more output than the pipe holds could not finish otherwise. A failing exit
// status is reported, and the output is still returned.
std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// Python's csv module and SQLite's .import read the export as the rows it holds.
TEST(Export, OtherProgramsReadItUnchanged) {
  FileDir d;
  writeMixed(d);
  d.write("export.csv", exportOf(d, {RowFormat::Csv, false}).text);
  d.write("export.tsv", exportOf(d, {RowFormat::Tsv, false}).text);
  d.write("export.json", exportOf(d, {RowFormat::Json, false}).text);
  if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
    // formats_check.py prints each record, and each JSON object as its names and values in turn.
    std::string rows, objects;
    for (size_t k = 0; k < kLiveRows.size(); ++k) {
      const auto& r = kLiveRows[k];
      rows += encodedRecord(r) + "\n";
      // Row 0 is the header: a record of its own in CSV and TSV, but in JSON only the names inside
      // each object.
      if (k == 0) continue;
      std::vector<Text> flat;
      // Record 1 becomes six fields: NAME, "Smith, Jr.", CITY, "Malmö", NOTE, a"b.
      for (size_t i = 0; i < r.size(); ++i) flat.insert(flat.end(), {kLiveRows[0][i], r[i]});
      objects += encodedRecord(flat) + "\n";
    }
    const std::string script = "python3 " + shellQuoted(TABLORIX_FORMATS_CHECK);
    EXPECT_EQ(run(script + " read csv " + shellQuoted(d.path("export.csv"))), rows);
    EXPECT_EQ(run(script + " read-tabs " + shellQuoted(d.path("export.tsv"))), rows);
    EXPECT_EQ(run(script + " json-array " + shellQuoted(d.path("export.json"))), objects);
  } else {
    ADD_FAILURE() << "python3 is not installed";
  }
  if (std::system("sqlite3 -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 is not installed";
  // Hex output keeps quotes, blanks and non-ASCII characters clear of the "|" that list mode puts
  // between columns.
  const std::string query = "SELECT hex(NAME), hex(CITY), hex(NOTE) FROM t";
  std::string expected;  // SQLite's hex() gives capitals
  // Starts at 1 because .import takes the first row as column names when it creates the table t.
  for (size_t i = 1; i < kLiveRows.size(); ++i)
    expected += upperCasedLetters(hex(kLiveRows[i][0]) + "|" + hex(kLiveRows[i][1]) + "|" + hex(kLiveRows[i][2])) + "\n";
  // The mode is set before .import, which splits the file by it, and changed to list only for the
  // query's output.
  EXPECT_EQ(run("sqlite3 :memory: -cmd '.mode csv' -cmd " + shellQuoted(".import " + d.path("export.csv") + " t") +
                " '.mode list' " + shellQuoted(query)),
            expected);
  EXPECT_EQ(run("sqlite3 :memory: -cmd '.mode tabs' -cmd " + shellQuoted(".import " + d.path("export.tsv") + " t") +
                " '.mode list' " + shellQuoted(query)),
            expected);
}

}  // namespace
}  // namespace tablorix::testing
