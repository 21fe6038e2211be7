/*
 * Checks the CSV and TSV reader and writer against tables of exact bytes. readCsv is given whole
 * file contents and must return the records, each with the line it begins on, or the fault with
 * its line and column. CsvReader is stepped by hand where the order of calls matters: next, then
 * fault, then skipFaultyRecord. csvField, finishCsvField and appendCsvRecord are checked for the
 * bytes they write, and the last test feeds those bytes back through readCsv, so both directions
 * must agree on quoting and escapes.
 */
#include "rows/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tablorix {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CsvRecord; inside the unnamed namespace below it would not be found for that type. It makes a
// failed comparison print the line and the fields instead of raw bytes.
void PrintTo(const CsvRecord& r, std::ostream* os) {
  *os << "line " << r.line << " " << testing::PrintToString(r.fields);
}
// Compares the line as well as the fields, so a reader that returns the right text but miscounts
// blank lines or line ends within quotes fails the tables below.
bool operator==(const CsvRecord& a, const CsvRecord& b) { return a.line == b.line && a.fields == b.fields; }

namespace {

// Has static storage, so the tables can hold its address.
constexpr CsvFormat kSemicolons = csvWith(';');

struct ReadCase {
  const char* name;
  std::string contents;
  std::vector<CsvRecord> records;
  const CsvFormat* format = &kCsv;
};

TEST(ReadCsv, RecordsWithTheLineTheyBeginOn) {
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"only a line end", "\r\n", {}},
      {"no last line end", "a,b,c", {{1, {"a", "b", "c"}}}},
      {"CRLF", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"LF", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"lone CR", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
      {"blank lines skipped", "\n\na\r\n\r\n\nb\n\n", {{3, {"a"}}, {6, {"b"}}}},
      {"blanks kept", " a , b \n ", {{1, {" a ", " b "}}, {2, {" "}}}},
      {"empty fields", ",a,\n,\n\"\"", {{1, {"", "a", ""}}, {2, {"", ""}}, {3, {""}}}},
      {"quoted delimiter and quote", "\"a,b\",\"c\"\"d\",\"\"\"\"\n", {{1, {"a,b", "c\"d", "\""}}}},
      {"quoted line ends kept as they stand", "\"x\r\ny\",\"1\n2\",\"3\r4\"\r\nw\r\n",
       {{1, {"x\r\ny", "1\n2", "3\r4"}}, {5, {"w"}}}},
      {"quoted field last in the file", "a,\"b\"", {{1, {"a", "b"}}}},
      {"quoted empty field then more", "\"\",x\n", {{1, {"", "x"}}}},
      {"byte-order mark skipped", "\xEF\xBB\xBF" "a,b\n", {{1, {"a", "b"}}}},
      {"byte-order mark before a quote", "\xEF\xBB\xBF\"a\"\n", {{1, {"a"}}}},
      {"byte-order mark only at the start", "a\n\xEF\xBB\xBF" "b", {{1, {"a"}}, {2, {"\xEF\xBB\xBF" "b"}}}},
      {"UTF-8 untouched", "Zoë,€\n", {{1, {"Zoë", "€"}}}},
      {"tab is data in CSV", "a\tb,c\n", {{1, {"a\tb", "c"}}}},
      {"TSV", "a\tb,c\t\"d\te\"\t\n", {{1, {"a", "b,c", "\"d", "e\"", ""}}}, &kTsv},
      {"TSV quotes are data", "\"x\"\"y\"\tz\r\n", {{1, {"\"x\"\"y\"", "z"}}}, &kTsv},
      {"TSV escapes", "a\\tb\t\\n\\r\\\\\tx\\\\t\n", {{1, {"a\tb", "\n\r\\", "x\\t"}}}, &kTsv},
      {"TSV backslashes that escape nothing stay", "C:\\dir\\x\t\\\n\\", {{1, {"C:\\dir\\x", "\\"}}, {2, {"\\"}}}, &kTsv},
      {"TSV null is empty", "\\N\ta\\N\t\\\\N\n\\N\n", {{1, {"", "a\\N", "\\N"}}, {2, {""}}}, &kTsv},
      {"TSV escapes across the words read at once", "0123456\\t89abcde\\\\\tz", {{1, {"0123456\t89abcde\\", "z"}}}, &kTsv},
      {"TSV with a byte-order mark and CRLF", "\xEF\xBB\xBF" "a\tb\r\nc\r\n", {{1, {"a", "b"}}, {2, {"c"}}}, &kTsv},
      {"DOS end-of-file marks at the end", "a,b\r\n\x1A\x1A", {{1, {"a", "b"}}}},
      {"an end-of-file mark inside is data", "a\x1A,b\x1A\n\x1A", {{1, {"a\x1A", "b\x1A"}}}},
      {"another delimiter", "a;\"b;c\";d,e\n", {{1, {"a", "b;c", "d,e"}}}, &kSemicolons},
      {"delimiter last in the file", "a,", {{1, {"a", ""}}}},
      {"doubled quotes in several fields of a record", "\"a\"\"b\",x,\"" + std::string(100, 'c') + "\"\"\",\"\"\"\"\nd\n",
       {{1, {"a\"b", "x", std::string(100, 'c') + "\"", "\""}}, {2, {"d"}}}},
  };
  for (const auto& c : cases) {
    const CsvContents got = readCsv(c.contents, *c.format);
    // Checked apart from the records because a read that meets a fault still returns the records
    // before it.
    EXPECT_EQ(got.fault, CsvFault::kNone) << c.name << " at " << got.line << ":" << got.column;
    EXPECT_EQ(got.records, c.records) << c.name;
  }
}

// The reader passes over unquoted text eight bytes at a time: a field of every length up to
// three words, UTF-8 and tabs among its bytes, ended by each thing that ends one.
TEST(ReadCsv, FieldsOfEveryLengthEndWhereTheyShould) {
  for (std::size_t n = 0; n <= 24; ++n) {
    std::string text;
    // The tab is chosen before the UTF-8 lead byte, so ten bytes come out as a, b, C3, tab, e, f,
    // g, h, tab, C3. None of them ends a CSV field, so the field must run its full length.
    for (std::size_t i = 0; i < n; ++i) text += i % 5 == 3 ? '\t' : i % 7 == 2 ? '\xC3' : static_cast<char>('a' + i % 26);
    for (const char* end : {",", "\r\n", "\n", "\r"}) {
      // The z shifts the second copy of the text by one byte, and that copy is ended by the end of
      // the contents rather than by a delimiter.
      const CsvContents got = readCsv(text + end + "z" + text, kCsv);
      const std::vector<CsvRecord> expected =
          std::string_view(end) == "," ? std::vector<CsvRecord>{{1, {text, "z" + text}}}
                                       : std::vector<CsvRecord>{{1, {text}}, {2, {"z" + text}}};
      if (n == 0 && std::string_view(end) != ",") {
        EXPECT_EQ(got.records, (std::vector<CsvRecord>{{2, {"z"}}})) << "a blank line first";
        continue;
      }
      EXPECT_EQ(got.records, expected) << n << " " << testing::PrintToString(end);
    }
    // The x keeps the quote from being the first character of the field, where it would open a
    // quoted value. With n = 3 the quote follows x and three more characters, so it is at column
    // 5.
    const CsvContents quoted = readCsv("x" + text + "\"", kCsv);
    EXPECT_EQ(quoted.fault, CsvFault::kQuoteInUnquotedField) << n;
    EXPECT_EQ(quoted.column, 2 + static_cast<int>(n)) << n;  // every byte a character, none continuing
  }
}

// After a quote where none belongs, the next line is read on; a quoted value that runs to the
// end of the file ends the reading.
TEST(CsvReader, GoesOnAfterAFaultTheLineEnds) {
  CsvReader r("a,b\"c,d\ne,f\n\"g\"h\ni\n\"j\n", kCsv);
  std::vector<std::pair<int, int>> faults;  // line and field
  std::vector<int> lines;
  for (;;) {
    // A false result means either the end or a fault; only fault() tells them apart.
    if (r.next()) {
      lines.push_back(r.line());
      continue;
    }
    if (r.fault() == CsvFault::kNone) break;
    faults.emplace_back(r.faultLine(), r.faultField());
    if (!r.skipFaultyRecord()) break;
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 4}));
  EXPECT_EQ(faults, (std::vector<std::pair<int, int>>{{1, 2}, {3, 1}, {5, 1}}));
  EXPECT_EQ(r.fault(), CsvFault::kUnterminatedQuote);
}

// Once next() has returned false, calling it again changes nothing: the end stays an end without a
// fault, and a fault keeps its place unless skipFaultyRecord is called.
TEST(CsvReader, StaysAtTheEndOrTheFault) {
  CsvReader done("a,b\n", kCsv);
  ASSERT_TRUE(done.next());
  EXPECT_EQ(done.line(), 1);
  EXPECT_EQ(std::vector<std::string_view>(done.fields().begin(), done.fields().end()),
            (std::vector<std::string_view>{"a", "b"}));
  EXPECT_FALSE(done.next());
  EXPECT_FALSE(done.next());
  EXPECT_EQ(done.fault(), CsvFault::kNone);

  CsvReader faulty("x\ny\"z\nw\n", kCsv);
  ASSERT_TRUE(faulty.next());
  EXPECT_FALSE(faulty.next());
  EXPECT_FALSE(faulty.next());  // the record after the fault is never read
  EXPECT_EQ(faulty.fault(), CsvFault::kQuoteInUnquotedField);
  EXPECT_EQ(faulty.faultLine(), 2);
  EXPECT_EQ(faulty.faultColumn(), 2);
}

// The place is where the fault is reported, counted from 1, and recordsBefore is how many complete
// records must still be returned.
struct FaultCase {
  const char* name;
  std::string contents;
  CsvFault fault;
  int line, column;
  std::size_t recordsBefore;
};

TEST(ReadCsv, FaultsWithLineAndColumn) {
  using enum CsvFault;
  const FaultCase cases[] = {
      {"unterminated, at its quote", "a,\"bc", kUnterminatedQuote, 1, 3, 0},
      {"unterminated across lines", "x\n\"ab\ncd\n", kUnterminatedQuote, 2, 1, 1},
      {"doubled quote at the end is no closing quote", "\"ab\"\"", kUnterminatedQuote, 1, 1, 0},
      {"quote inside an unquoted field", "ab\"c\n", kQuoteInUnquotedField, 1, 3, 0},
      {"blank before a quote", "a, \"b\"\n", kQuoteInUnquotedField, 1, 4, 0},
      {"text after the closing quote", "\"ab\"c,d", kTextAfterClosingQuote, 1, 5, 0},
      {"blank after the closing quote", "x\r\ny,\"ab\" ,d", kTextAfterClosingQuote, 2, 7, 1},
      {"after a quoted line end", "\"a\nb\"x", kTextAfterClosingQuote, 2, 3, 0},
      {"column in UTF-8 characters", "é,ü\"x", kQuoteInUnquotedField, 1, 4, 0},
      {"byte-order mark not counted", "\xEF\xBB\xBF" "a\"", kQuoteInUnquotedField, 1, 2, 0},
      {"line counted past blank lines", "a\n\n\nb\"", kQuoteInUnquotedField, 4, 2, 1},
  };
  for (const auto& c : cases) {
    const CsvContents got = readCsv(c.contents, kCsv);
    EXPECT_EQ(got.fault, c.fault) << c.name;
    EXPECT_EQ(got.line, c.line) << c.name;
    EXPECT_EQ(got.column, c.column) << c.name;
    EXPECT_EQ(got.records.size(), c.recordsBefore) << c.name;
  }
}

// A value and the text each format must write for it.
struct FieldCase {
  std::string field, csv, tsv;
};

// CSV quotes a field only when it must; TSV never quotes, and escapes what would end a field.
TEST(CsvField, QuotedOnlyWhenItMustBeOrEscaped) {
  // A leading or trailing blank is quoted in CSV although readCsv keeps unquoted blanks. In TSV
  // the backslash of a literal \N is doubled, since \N alone reads back as an empty field.
  const FieldCase cases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"Zoë €", "Zoë €", "Zoë €"},
      {"a b", "a b", "a b"},
      {"a,b", "\"a,b\"", "a,b"},
      {"a\tb", "a\tb", "a\\tb"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"", "\"\"\"\"", "\""},
      {"a\nb", "\"a\nb\"", "a\\nb"},
      {"a\rb", "\"a\rb\"", "a\\rb"},
      {"C:\\dir\\", "C:\\dir\\", "C:\\\\dir\\\\"},
      {"\\N", "\\N", "\\\\N"},
      {" lead", "\" lead\"", " lead"},
      {"trail ", "\"trail \"", "trail "},
      {" ", "\" \"", " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csvField(c.field, kCsv), c.csv) << testing::PrintToString(c.field);
    EXPECT_EQ(csvField(c.field, kTsv), c.tsv) << testing::PrintToString(c.field);
    for (const auto& [format, expected] : {std::pair{kCsv, c.csv}, std::pair{kTsv, c.tsv}}) {
      Text inPlace = "x," + c.field;  // the field appended as it stands, finished where it is
      // The offset 2 is where the field begins. The comma before it belongs to the text already
      // written and must neither be changed nor cause quoting.
      finishCsvField(inPlace, 2, format);
      EXPECT_EQ(inPlace, "x," + expected) << testing::PrintToString(c.field);
    }
  }
}

TEST(AppendCsvRecord, JoinsFieldsAndEndsTheLine) {
  const std::vector<Text> fields = {"a", "b c", " d", "e,f"};
  // Starts with a finished line to show that appending leaves earlier records alone.
  Text csv = "x\r\n", tsv;
  appendCsvRecord(csv, fields, kCsv);
  appendCsvRecord(tsv, fields, kTsv);
  EXPECT_EQ(csv, "x\r\na,b c,\" d\",\"e,f\"\r\n");
  EXPECT_EQ(tsv, "a\tb c\t d\te,f\n");

  Text lone, two, loneTsv, semicolons;
  appendCsvRecord(lone, std::vector<Text>{""}, kCsv);
  appendCsvRecord(two, std::vector<Text>{"", ""}, kCsv);
  appendCsvRecord(loneTsv, std::vector<Text>{""}, kTsv);
  appendCsvRecord(semicolons, std::vector<Text>{"a;b", "c,d"}, kSemicolons);
  EXPECT_EQ(lone, "\"\"\r\n");  // a bare line end would be a blank line, no record
  EXPECT_EQ(two, ",\"\"\r\n");  // a row of empty values would be a blank row, passed over
  EXPECT_EQ(loneTsv, "\\N\n");
  EXPECT_EQ(semicolons, "\"a;b\";c,d\r\n");
}

// Compares the fields only, since quoted line ends put the same record on different lines in the
// different formats. The records of empty values are there because they would vanish as blank
// lines if written bare.
TEST(AppendCsvRecord, ReadsBackUnchanged) {
  const std::vector<std::vector<Text>> records = {
      {"plain", "", "a,b", "a\tb", "say \"hi\"", "\"", "x\r\ny", "1\n2", "3\r4", " lead", "trail ", " ", "Zoë €"},
      {""},
      {"", ""},
      {"last", ""},
      {"\r\n"},
      {"\\", "\\N", "a\\tb", "\t\\\t"},
  };
  for (const CsvFormat* format : {&kCsv, &kTsv, &kSemicolons}) {
    Text file;
    for (const auto& r : records) appendCsvRecord(file, r, *format);
    const CsvContents got = readCsv(file, *format);
    ASSERT_EQ(got.fault, CsvFault::kNone) << got.line << ":" << got.column;
    // Stops the test on a wrong count, because the loop below indexes got.records by the positions
    // in records.
    ASSERT_EQ(got.records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(got.records[i].fields, records[i]) << i;
  }
}

}  // namespace
}  // namespace tablorix
