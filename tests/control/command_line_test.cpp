/*
 * Checks parseCommandLine against two tables, one of argument lists it must take and one of lists
 * it must refuse with a UsageError. The remaining tests walk the rows of dataCommands() and hold
 * the parser, the help text, each command's usage lines and the manual page to them. An option
 * added to a row is therefore looked for in all of these without a change here. The parser only
 * sees strings: none of the databases or CSV files named in the tables has to exist.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "control/commands/data_commands.h"

namespace tablorix {
namespace {

// One row of the table of accepted lines. The default of also accepts everything, so a row spells
// it out only when an option's value matters beyond the action and the operands.
struct GoodCase {
  std::vector<std::string> args;
  std::string action;  // "edit", "help", "version", or the data command's name
  std::vector<std::string> operands;
  std::function<bool(const CommandLine&)> also = [](const CommandLine&) { return true; };
};

// Gives the action as the word the table uses. A data command answers with its own name, so one
// string column covers both the built-in actions and the commands.
std::string actionOf(const CommandLine& l) {
  switch (l.action) {
    case Action::Edit: return "edit";
    case Action::Help: return "help";
    case Action::Version: return "version";
    case Action::RunCommand: break;
  }
  // Reached for RunCommand alone, as the other cases have returned. The command pointer is thus
  // read only when the parser says there is a command to run.
  return l.command->name;
}

// Puts the arguments on one line, parted by blanks, to label a failure with its row. An empty list
// gives an empty label.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(CommandLine, CommandsOptionsAndOperands) {
  // Several rows fix an order or a precedence. A record operand given first is moved behind the
  // name, so "/3 sales" comes out as sales, /3, while "/data/3rd/sales" stays one name in spite of
  // its slashes. Help wins over version even when it comes later, and short options may be run
  // together as in -RV. After "--" a word starting with a minus is an operand, and a lone "-" is
  // one anyway. A tab delimiter may be given as the tab itself or as a backslash and a t.
  const GoodCase cases[] = {
      {{}, "edit", {}},
      {{"sales"}, "edit", {"sales"}},
      {{"sales/3"}, "edit", {"sales/3"}},
      {{"sales", "/3"}, "edit", {"sales", "/3"}},
      {{"/3", "sales"}, "edit", {"sales", "/3"}},
      {{"/3"}, "edit", {"/3"}},
      {{"/data/3rd/sales"}, "edit", {"/data/3rd/sales"}},
      {{"-R", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return l.readOnly; }},
      {{"--read-only", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return l.readOnly; }},
      {{"--codepage=850", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return l.codePage == 850; }},
      {{"--codepage", "1252", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return l.codePage == 1252; }},
      {{"sales"}, "edit", {"sales"}, [](const CommandLine& l) { return l.codePage == 437 && !l.readOnly; }},
      {{"--", "-odd"}, "edit", {"-odd"}},
      {{"-"}, "edit", {"-"}},
      {{"-h"}, "help", {}},
      {{"--help", "sales"}, "help", {"sales"}},
      {{"-V"}, "version", {}},
      {{"--version", "--help"}, "help", {}},
      {{"-RV"}, "version", {}},
      {{"--create", "new", "NAME:20", "CITY:15"}, "create", {"new", "NAME:20", "CITY:15"}},
      {{"--create", "new", "--fields-from", "f.csv"}, "create", {"new"},
       [](const CommandLine& l) { return l.fieldsFrom == "f.csv"; }},
      {{"--create", "--fields-from=f.csv", "new"}, "create", {"new"},
       [](const CommandLine& l) { return l.fieldsFrom == "f.csv"; }},
      {{"--export", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return l.exportFormat == RowFormat::Csv && !l.withDeleted; }},
      {{"--export=tsv", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return l.exportFormat == RowFormat::Tsv; }},
      {{"--export=json", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return l.exportFormat == RowFormat::Json; }},
      {{"--export=jsonl", "--with-deleted", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return l.exportFormat == RowFormat::JsonLines && l.withDeleted; }},
      {{"--import", "sales", "rows.csv", "--no-header", "--truncate"}, "import", {"sales", "rows.csv"},
       [](const CommandLine& l) { return l.noHeader && l.truncate; }},
      {{"--import", "sales", "rows.csv", "--translit", "--delimiter=;"}, "import", {"sales", "rows.csv"},
       [](const CommandLine& l) { return l.translit && l.delimiter == ';'; }},
      {{"--import", "--delimiter", "\\t", "sales", "rows.tsv"}, "import", {"sales", "rows.tsv"},
       [](const CommandLine& l) { return l.delimiter == '\t'; }},
      {{"--import", "--delimiter=\t", "sales", "rows.tsv"}, "import", {"sales", "rows.tsv"},
       [](const CommandLine& l) { return l.delimiter == '\t'; }},
      {{"--export=CSV", "--delimiter=|", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return l.exportFormat == RowFormat::Csv && l.delimiter == '|'; }},
      {{"--export=Json", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return l.exportFormat == RowFormat::Json; }},
      {{"--create", "new", "--fields-from", "f.csv", "--truncate", "--delimiter=;"}, "create", {"new"},
       [](const CommandLine& l) { return l.truncate && l.delimiter == ';'; }},
      {{"--info", "sales"}, "info", {"sales"}, [](const CommandLine& l) { return !l.infoAsJson; }},
      {{"--info=JSON", "-v", "sales"}, "info", {"sales"}, [](const CommandLine& l) { return l.infoAsJson && l.verbose; }},
      {{"--sort", "sales", "CITY", "AMOUNT:num:desc"}, "sort", {"sales", "CITY", "AMOUNT:num:desc"}},
      {{"--verbose", "--check", "sales"}, "check", {"sales"}, [](const CommandLine& l) { return l.verbose; }},
      {{"--check", "sales"}, "check", {"sales"}},
      {{"--repair", "sales"}, "repair", {"sales"}},
      {{"--pack", "--codepage=865", "sales"}, "pack", {"sales"}, [](const CommandLine& l) { return l.codePage == 865; }},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that no option taken from one row can satisfy the check of the
    // next.
    CommandLine l;
    try {
      l = parseCommandLine(c.args);
    } catch (const UsageError& e) {
      ADD_FAILURE() << joined(c.args) << ": " << e.message;
      // After a refusal l still holds its defaults, and comparing them would only add misleading
      // failures; the remaining rows are still run.
      continue;
    }
    EXPECT_EQ(actionOf(l), c.action) << joined(c.args);
    EXPECT_EQ(l.operands, c.operands) << joined(c.args);
    EXPECT_TRUE(c.also(l)) << joined(c.args);
  }
}

TEST(CommandLine, WhatCannotBeTakenIsAUsageError) {
  // Each message is a piece that must occur in the error, so a row can quote just the part that
  // tells its case from others. Some refusals depend on a combination: A:1 is a proper field for
  // --create, yet becomes an extra operand once --fields-from supplies the fields. The section
  // sign is one character but the two bytes C2 A7, and so is no ASCII delimiter.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x", "sales"}, "invalid option -- 'x'"},
      {{"sales", "other"}, "extra operand 'other'"},
      {{"sales", "/3", "/3x"}, "extra operand '/3x'"},
      {{"--codepage"}, "option '--codepage' requires an argument"},
      {{"--codepage=999", "sales"}, "unknown code page '999' (437, 850, 852, 858, 865, 1252)"},
      {{"--codepage=85o", "sales"}, "unknown code page '85o'"},
      {{"--export=xml", "sales"}, "unknown export format 'xml'"},
      {{"--check"}, "missing database name after --check"},
      {{"--check", "a", "b"}, "extra operand 'b'"},
      {{"--import", "sales"}, "missing file to import"},
      {{"--import", "sales", "a.csv", "b.csv"}, "extra operand 'b.csv'"},
      {{"--create", "new"}, "missing FIELD:WIDTH"},
      {{"--create", "new", "A:1", "NAME"}, "'NAME': FIELD:WIDTH expected, the width a number from 0 to 65"},
      {{"--create", "new", "NAME:x"}, "'NAME:x': FIELD:WIDTH expected"},
      {{"--create", "new", "NAME:"}, "'NAME:': FIELD:WIDTH expected"},
      {{"--create", "new", "NAME:12345"}, "'NAME:12345': FIELD:WIDTH expected"},
      {{"--create", "new", "A:1", "--fields-from", "f.csv"}, "extra operand 'A:1'"},
      {{"--check", "--repair", "sales"}, "--repair and --check cannot be given together"},
      {{"--with-deleted", "sales"}, "--with-deleted goes only with --export"},
      {{"--export", "--no-header", "sales"}, "--no-header goes only with --import"},
      {{"--fields-from", "f.csv", "sales"}, "--fields-from goes only with --create"},
      {{"-R", "--export", "sales"}, "--read-only goes only with editing"},
      {{"--check=yes", "sales"}, "option '--check' takes no argument"},
      {{"--read-only=1", "sales"}, "option '--read-only' takes no argument"},
      {{"--export=tsv", "--delimiter=;", "sales"}, "--delimiter goes only with CSV"},
      {{"--import", "sales", "a.csv", "--delimiter=ab"}, "--delimiter takes one ASCII character"},
      {{"--import", "sales", "a.csv", "--delimiter=\""}, "other than the double quote"},
      {{"--import", "sales", "a.csv", "--delimiter="}, "not ''"},
      {{"--import", "sales", "a.csv", "--delimiter=\n"}, "--delimiter takes one"},
      {{"--import", "sales", "a.csv", "--delimiter=\xC2\xA7"}, "--delimiter takes one ASCII character"},
      {{"--create", "new", "A:1", "--truncate"}, "--truncate and --delimiter go with --create only after --fields-from"},
      {{"--translit", "--export", "sales"}, "--translit goes only with --import"},
      {{"--delimiter=;", "--check", "sales"}, "--delimiter goes only with --create or --export or --import"},
      {{"--info=xml", "sales"}, "unknown info format 'xml' (text, json)"},
      {{"--sort", "sales"}, "missing KEY"},
      {{"-v", "sales"}, "--verbose goes only with the database commands"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parseCommandLine(args);
      // Reached only when the parser threw nothing, which here is the failure.
      ADD_FAILURE() << joined(args) << ": taken";
    } catch (const UsageError& e) {
      EXPECT_NE(e.message.find(message), std::string::npos) << joined(args) << ": " << e.message;
    }
  }
}

// Every option: the editor's, then each data command's and those that go with it, as the
// commands' table names them.
std::vector<std::string> everyOption() {
  // "/3" stands in for the record operand, which is no option but has to be documented like one.
  std::vector<std::string> options = {"--read-only", "-R", "--verbose", "-v", "--codepage", "--help",
                                      "-h",          "--version", "-V", "/3"};
  // An option that goes with several commands is listed once for each. The repeats do no harm,
  // since the callers only search a text for every name.
  for (const DataCommand* c : dataCommands()) {
    options.push_back("--" + std::string(c->name));
    for (const char* o : c->options) options.push_back("--" + std::string(o));
  }
  return options;
}

TEST(CommandLine, TheHelpNamesEveryOption) {
  const std::string help = helpText();
  for (const std::string& option : everyOption()) EXPECT_NE(help.find(option), std::string::npos) << option;
  // Two of the exit statuses that the manual page test looks for have to be in the help too.
  for (const std::string line : {"64", "128 + N"}) EXPECT_NE(help.find(line), std::string::npos) << line;
  // Each command's own lines name the options that go with it.
  for (const DataCommand* c : dataCommands())
    for (const char* o : c->options) EXPECT_NE(std::string(c->usage).find(o), std::string::npos) << c->name << ": " << o;
}

// Each option a command's row names is one the command line takes with that command (create's
// with the file its fields come from).
TEST(CommandLine, EveryOptionOfACommandGoesWithIt) {
  for (const DataCommand* c : dataCommands()) {
    for (const std::string option : c->options) {
      // create always gets a file here, because it takes --truncate and --delimiter only after
      // --fields-from.
      const bool takesAFile = option == "fields-from" || std::string_view(c->name) == "create";
      std::vector<std::string> args = {"--" + std::string(c->name)};
      if (takesAFile) args.push_back("--fields-from=f.csv");
      // fields-from was already added with its value above. Of the others only delimiter is given
      // a value: for create it makes the line "--create --fields-from=f.csv --delimiter=; sales".
      if (option != "fields-from") args.push_back("--" + option + (option == "delimiter" ? "=;" : ""));
      args.push_back("sales");
      // How many operands a command needs depends on the line it is asked about, so the probe must
      // carry the same fieldsFrom as args. Without it create would ask for fields, and the A:1
      // added for them would be refused as an extra operand beside the file.
      CommandLine probe;
      if (takesAFile) probe.fieldsFrom = "f.csv";
      // Adds the operands needed after the database name. A:1 has the form of a field, and where a
      // file or a sort key is wanted it serves as a plain word, as the parser opens nothing.
      for (size_t i = 0; i < c->operands(probe).least; ++i) args.push_back("A:1");
      try {
        // Compares addresses, not names: the parser must hand out the very row of the table that
        // dataCommands() lists.
        EXPECT_EQ(parseCommandLine(args).command, c) << joined(args);
      } catch (const UsageError& e) {
        ADD_FAILURE() << joined(args) << ": " << e.message;
      }
    }
  }
}

// The manual page as man reads it: options written with roff's escaped minus signs.
TEST(CommandLine, TheManualPageNamesEveryOption) {
  std::ifstream in(TABLORIX_MANUAL_PAGE);
  ASSERT_TRUE(in) << TABLORIX_MANUAL_PAGE;
  std::ostringstream page;
  page << in.rdbuf();
  for (std::string option : everyOption()) {
    // Puts a backslash before each minus, turning "--read-only" into "\-\-read\-only". The next
    // search starts at + 2, past the new backslash and the minus it escapes; from at + 1 it would
    // find the same minus again and never end.
    for (size_t at = option.find('-'); at != std::string::npos; at = option.find('-', at + 2)) option.insert(at, "\\");
    EXPECT_NE(page.str().find(option), std::string::npos) << option;
  }
  // The line breaks on both sides make each status stand alone on its macro line, so that ".B 6"
  // or a longer number starting with the same digits cannot pass for it.
  for (const char* status : {"\n.B 64\n", "\n.BI 128+ N\n", "\n.B 3\n", "\n.B 2\n", "\n.B 1\n", "\n.B 0\n"})
    EXPECT_NE(page.str().find(status), std::string::npos) << status;
}

}  // namespace
}  // namespace tablorix
