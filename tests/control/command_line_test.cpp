/*
 * Drives parseCommandLine with tables of argument lists and compares the resulting CommandLine, or
 * the text of the UsageError it throws, with what each row expects. The remaining tests walk the
 * program's own option tables: they check that the help text and the manual page mention each
 * option, that names and letters are unique, and that each option parses together with the
 * commands that list it. Because those tests read the tables at run time, a new option is covered
 * as soon as it has a row, but one that needs a value must also get an entry in sampleValue. Rows
 * are checked with non-fatal expectations, so one bad row is reported with its words and the rest
 * still run.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "control/commands/data_commands.h"
#include "control/common_options.h"

namespace tablorix {
namespace {

// One command line that must parse. The last member has a default that accepts anything, so a row
// may stop after its operands; rows that care about options or values add a predicate on the
// parsed line.
struct GoodCase {
  std::vector<std::string> args;
  std::string action;  // "edit", "help", "version", or the data command's name
  std::vector<std::string> operands;
  std::function<bool(const CommandLine&)> also = [](const CommandLine&) { return true; };
};

// Turns the parsed action into the word a GoodCase row holds, so that one string column covers
// both the program's own modes and the data commands.
std::string actionOf(const CommandLine& l) {
  switch (l.action) {
    case Action::Edit: return "edit";
    case Action::Help: return "help";
    case Action::Version: return "version";
    case Action::RunCommand: break;
  }
  // Reached only for RunCommand, the one case that breaks out of the switch. The command pointer
  // is read only here, so the parser has to set it for that action and no other.
  return l.command->option.name;
}

// The result of optionNamed is dereferenced without a check, so the name has to be one that stands
// in the option tables, written without its dashes.
bool has(const CommandLine& l, std::string_view option) { return l.has(*optionNamed(option)); }
// An empty optional means that no value was given, which is not the same as the option being
// absent: for "--check --wait sales" has() is true for "wait" while this returns nothing.
std::optional<std::string> valueOf(const CommandLine& l, std::string_view option) { return l.value(*optionNamed(option)); }

// Sets an option directly, without parsing. The test of each command's options uses it to build a
// line on which it can ask how many operands the command wants.
void give(CommandLine& l, std::string_view option, std::string value) { l.give(*optionNamed(option), value); }

// Joins with single spaces for failure messages only: {"--check", "sales"} becomes "--check
// sales". Words are not quoted, so an empty argument or one holding a space can't be told apart in
// the output.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Operands are compared in order, which pins some rearranging: {"/3", "sales"} must come out as
// "sales", "/3", while "/data/3rd/sales" stays one name although it contains "/3". Repeats are
// pinned too: in "--export=tsv --export" the later bare option clears the earlier value, and
// --help prevails over a --version given before it.
TEST(CommandLine, CommandsOptionsAndOperands) {
  // Values are expected as typed, so "--export=CSV" keeps its capitals even though the format is
  // accepted. The delimiter is the exception seen through delimiterOf: a backslash followed by t,
  // and a real tab character, both yield a tab.
  const GoodCase cases[] = {
      {{}, "edit", {}},
      {{"sales"}, "edit", {"sales"}},
      {{"sales/3"}, "edit", {"sales/3"}},
      {{"sales", "/3"}, "edit", {"sales", "/3"}},
      {{"/3", "sales"}, "edit", {"sales", "/3"}},
      {{"/3"}, "edit", {"/3"}},
      {{"/data/3rd/sales"}, "edit", {"/data/3rd/sales"}},
      {{"-R", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return has(l, "read-only"); }},
      {{"--read-only", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return has(l, "read-only"); }},
      {{"--codepage=850", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return codePageOf(l) == 850; }},
      {{"--codepage", "1252", "sales"}, "edit", {"sales"}, [](const CommandLine& l) { return codePageOf(l) == 1252; }},
      {{"sales"}, "edit", {"sales"}, [](const CommandLine& l) { return codePageOf(l) == 437 && !has(l, "read-only"); }},
      {{"--", "-odd"}, "edit", {"-odd"}},
      {{"-"}, "edit", {"-"}},
      {{"-h"}, "help", {}},
      {{"--help", "sales"}, "help", {"sales"}},
      {{"-V"}, "version", {}},
      {{"--version", "--help"}, "help", {}},
      {{"-RV"}, "version", {}},
      {{"--create", "new", "NAME:20", "CITY:15"}, "create", {"new", "NAME:20", "CITY:15"}},
      {{"--create", "new", "--fields-from", "f.csv"}, "create", {"new"},
       [](const CommandLine& l) { return valueOf(l, "fields-from") == "f.csv"; }},
      {{"--create", "--fields-from=f.csv", "new"}, "create", {"new"},
       [](const CommandLine& l) { return valueOf(l, "fields-from") == "f.csv"; }},
      {{"--export", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return !valueOf(l, "export") && !has(l, "with-deleted"); }},
      {{"--export=tsv", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return valueOf(l, "export") == "tsv"; }},
      {{"--export=json", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return valueOf(l, "export") == "json"; }},
      {{"--export=jsonl", "--with-deleted", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return valueOf(l, "export") == "jsonl" && has(l, "with-deleted"); }},
      {{"--import", "sales", "rows.csv", "--no-header", "--truncate"}, "import", {"sales", "rows.csv"},
       [](const CommandLine& l) { return has(l, "no-header") && has(l, "truncate"); }},
      {{"--import", "sales", "rows.csv", "--translit", "--delimiter=;"}, "import", {"sales", "rows.csv"},
       [](const CommandLine& l) { return has(l, "translit") && delimiterOf(l) == ';'; }},
      {{"--import", "--delimiter", "\\t", "sales", "rows.tsv"}, "import", {"sales", "rows.tsv"},
       [](const CommandLine& l) { return delimiterOf(l) == '\t'; }},
      {{"--import", "--delimiter=\t", "sales", "rows.tsv"}, "import", {"sales", "rows.tsv"},
       [](const CommandLine& l) { return delimiterOf(l) == '\t'; }},
      {{"--export=CSV", "--delimiter=|", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return valueOf(l, "export") == "CSV" && delimiterOf(l) == '|'; }},
      {{"--export=tsv", "--export", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return !valueOf(l, "export"); }},
      // A letter that needs a value takes the rest of its word, or the next word; letters before
      // it run together.
      {{"--export", "-o", "out.csv", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return valueOf(l, "output") == "out.csv"; }},
      {{"--export", "-oout.csv", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return valueOf(l, "output") == "out.csv"; }},
      {{"--export", "-vo", "-", "sales"}, "export", {"sales"},
       [](const CommandLine& l) { return has(l, "verbose") && valueOf(l, "output") == "-"; }},
      // A value that may be left out is taken only after '='.
      {{"--check", "--wait", "sales"}, "check", {"sales"},
       [](const CommandLine& l) { return has(l, "wait") && !valueOf(l, "wait"); }},
      {{"--check", "--wait=5", "sales"}, "check", {"sales"}, [](const CommandLine& l) { return valueOf(l, "wait") == "5"; }},
      {{"--check", "--wait=5", "--wait", "sales"}, "check", {"sales"},
       [](const CommandLine& l) { return has(l, "wait") && !valueOf(l, "wait"); }},
      {{"--export=Json", "sales"}, "export", {"sales"}, [](const CommandLine& l) { return valueOf(l, "export") == "Json"; }},
      {{"--create", "new", "--fields-from", "f.csv", "--truncate", "--delimiter=;"}, "create", {"new"},
       [](const CommandLine& l) { return has(l, "truncate") && delimiterOf(l) == ';'; }},
      {{"--info", "sales"}, "info", {"sales"}, [](const CommandLine& l) { return !valueOf(l, "info"); }},
      {{"--info=JSON", "-v", "sales"}, "info", {"sales"}, [](const CommandLine& l) { return valueOf(l, "info") == "JSON" && has(l, "verbose"); }},
      {{"--sort", "sales", "CITY", "AMOUNT:num:desc"}, "sort", {"sales", "CITY", "AMOUNT:num:desc"}},
      {{"--verbose", "--check", "sales"}, "check", {"sales"}, [](const CommandLine& l) { return has(l, "verbose"); }},
      {{"--check", "sales"}, "check", {"sales"}},
      {{"--repair", "sales"}, "repair", {"sales"}},
      {{"--pack", "--codepage=865", "sales"}, "pack", {"sales"}, [](const CommandLine& l) { return codePageOf(l) == 865; }},
  };
  for (const auto& c : cases) {
    // Declared outside the try block so that the expectations after it can read the result.
    CommandLine l;
    try {
      l = parseCommandLine(c.args);
    } catch (const UsageError& e) {
      // A row that throws leaves l as it was default-constructed, so its expectations are skipped;
      // they would only add misleading failures to the one reported here.
      ADD_FAILURE() << joined(c.args) << ": " << e.message;
      continue;
    }
    EXPECT_EQ(actionOf(l), c.action) << joined(c.args);
    EXPECT_EQ(l.operands, c.operands) << joined(c.args);
    EXPECT_TRUE(c.also(l)) << joined(c.args);
  }
}

// Each row pairs arguments with a piece of the message they must produce. The piece may leave out
// the tail, as the "85o" row does, where only the argument and the option are pinned and not the
// reason.
TEST(CommandLine, WhatCannotBeTakenIsAUsageError) {
  // Several rows depend on how words are assigned. In "--check --wait 5 sales" the value of --wait
  // counts only after "=", so "5" becomes the database name and "sales" is the extra operand. The
  // delimiter "\xC2\xA7" is a single character in UTF-8 but two bytes, neither of them ASCII, so
  // it is refused.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x", "sales"}, "invalid option -- 'x'"},
      {{"sales", "other"}, "extra operand 'other'"},
      {{"sales", "/3", "/3x"}, "extra operand '/3x'"},
      {{"--codepage"}, "option '--codepage' requires an argument"},
      {{"--codepage=999", "sales"}, "invalid argument '999' for '--codepage': not a code page the program knows (437, 850, 852, 858, 865, 1252)"},
      {{"--codepage=85o", "sales"}, "invalid argument '85o' for '--codepage'"},
      {{"--export=xml", "sales"}, "invalid argument 'xml' for '--export': not an export format (csv, tsv, json, jsonl)"},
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
      {{"--check", "--no-header", "sales"}, "--no-header goes only with --export or --import"},
      {{"--fields-from", "f.csv", "sales"}, "--fields-from goes only with --create"},
      {{"-R", "--export", "sales"}, "--read-only goes only with editing"},
      {{"--check=yes", "sales"}, "option '--check' takes no argument"},
      {{"--read-only=1", "sales"}, "option '--read-only' takes no argument"},
      {{"--export=tsv", "--delimiter=;", "sales"}, "--delimiter goes only with CSV"},
      {{"--import", "sales", "a.csv", "--delimiter=ab"}, "invalid argument 'ab' for '--delimiter': one ASCII character"},
      {{"--import", "sales", "a.csv", "--delimiter=\""}, "'\"' for '--delimiter': one ASCII character other than the double quote"},
      {{"--import", "sales", "a.csv", "--delimiter="}, "invalid argument '' for '--delimiter'"},
      {{"--import", "sales", "a.csv", "--delimiter=\n"}, "invalid argument '\n' for '--delimiter'"},
      {{"--import", "sales", "a.csv", "--delimiter=\xC2\xA7"}, "for '--delimiter': one ASCII character"},
      {{"--import", "sales", "a.csv", "--encoding=cp99999"},
       "invalid argument 'cp99999' for '--encoding': not an encoding the C library's iconv knows (iconv -l lists them)"},
      {{"--import", "sales", "a.csv", "--encoding="}, "invalid argument '' for '--encoding'"},
      {{"--encoding=latin1", "--export", "sales"}, "--encoding goes only with --create or --import"},
      {{"--join-lines", "--check", "sales"}, "--join-lines goes only with --import"},
      {{"--export=tsv", "sales", "--lf"}, "--lf goes only with CSV (--export or --export=csv)"},
      {{"--export=json", "sales", "--bom"}, "--bom goes only with CSV and TSV"},
      {{"--export=jsonl", "sales", "--no-header"}, "--no-header goes only with CSV and TSV"},
      {{"--bom", "--import", "sales", "a.csv"}, "--bom goes only with --export"},
      {{"--ignore-unknown", "--sort", "sales", "A"}, "--ignore-unknown goes only with --import"},
      {{"--create", "new", "A:1", "--truncate"}, "--truncate goes with --create only after --fields-from"},
      {{"--create", "new", "A:1", "--translit"}, "--translit goes with --create only after --fields-from"},
      {{"--create", "new", "A:1", "--encoding=cp1252"}, "--encoding goes with --create only after --fields-from"},
      {{"--translit", "--export", "sales"}, "--translit goes only with --create or --import"},
      {{"--delimiter=;", "--check", "sales"}, "--delimiter goes only with --create or --export or --import"},
      {{"--info=xml", "sales"}, "invalid argument 'xml' for '--info': not an info format (text, json)"},
      {{"--sort", "sales"}, "missing KEY"},
      {{"-v", "sales"}, "--verbose goes only with the database commands"},
      {{"--export", "sales", "-o"}, "option requires an argument -- 'o'"},
      {{"--export", "sales", "-vo"}, "option requires an argument -- 'o'"},
      {{"--export", "sales", "-o", ""}, "invalid argument '' for '-o': a file name expected"},
      {{"--export", "sales", "--output="}, "invalid argument '' for '--output'"},
      {{"--check", "--wait", "5", "sales"}, "extra operand 'sales'"},
      {{"--check", "--wait=soon", "sales"}, "invalid argument 'soon' for '--wait'"},
      {{"-o", "out.csv", "sales"}, "--output goes only with --export"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parseCommandLine(args);
      // Reached only when nothing was thrown. ADD_FAILURE records the failure without throwing, so
      // the handler below doesn't run for it.
      ADD_FAILURE() << joined(args) << ": taken";
    } catch (const UsageError& e) {
      // Looks for the piece anywhere in the message, so wording around it may change without
      // touching the table.
      EXPECT_NE(e.message.find(message), std::string::npos) << joined(args) << ": " << e.message;
    }
  }
}

// An option as --help and the manual page write it.
std::vector<std::string> spellings(const CommandOption& o) {
  // The long form always exists and comes first; the one-letter form follows only for a row with a
  // letter, 0 standing for none.
  std::vector<std::string> words = {"--" + std::string(o.name)};
  if (o.letter != 0) words.push_back(std::string("-") + o.letter);
  return words;
}

// Every option of every table, as written, and "/3".
std::vector<std::string> everyOption() {
  // "/3" is put in by hand because it is parsed as an operand and has no CommandOption row. An
  // option shared by several commands, such as --delimiter, appears more than once in the result,
  // which does no harm because the callers only search for each entry.
  std::vector<std::string> options = {"/3"};
  const auto add = [&](const CommandOption& o) {
    for (const std::string& w : spellings(o)) options.push_back(w);
  };
  for (const CommandOption* o : programOptions()) add(*o);
  for (const CommandOption* o : editorOptions()) add(*o);
  for (const CommandOption* o : everyCommandsOptions()) add(*o);
  for (const DataCommand* c : dataCommands()) {
    add(c->option);
    for (const CommandOption* o : c->options) add(*o);
  }
  return options;
}

TEST(CommandLine, TheHelpNamesEveryOption) {
  const std::string help = helpText();
  for (const std::string& option : everyOption()) EXPECT_NE(help.find(option), std::string::npos) << option;
  // These are not options but exit statuses, which the manual page is checked for as well.
  for (const std::string line : {"64", "128 + N"}) EXPECT_NE(help.find(line), std::string::npos) << line;
  // Each command's own lines name the options that go with it.
  for (const DataCommand* c : dataCommands())
    for (const CommandOption* o : c->options)
      EXPECT_NE(std::string(c->usage).find(o->name), std::string::npos) << c->option.name << ": " << o->name;
}

// Two rows of one name or one letter would make one of them unreachable.
TEST(CommandLine, NoTwoOptionsShareANameOrALetter) {
  // Holds pointers into the tables, not copies, because the check below compares addresses with
  // what optionNamed returns.
  std::vector<const CommandOption*> rows;
  const auto add = [&](const CommandOption* o) {
    // The same row is listed by more than one command, as --delimiter is by --create, --export and
    // --import. Keeping each address once stops the pairwise loop from comparing a row with itself
    // and reporting a clash.
    if (std::find(rows.begin(), rows.end(), o) == rows.end()) rows.push_back(o);
  };
  // The braces form one initializer list, so the three functions must return the same type for
  // this loop to compile.
  for (const auto table : {programOptions(), editorOptions(), everyCommandsOptions()})
    for (const CommandOption* o : table) add(o);
  for (const DataCommand* c : dataCommands()) {
    // A command's own option, such as --export, shares the name space with the options that go
    // with it, so it joins the same list. The address is that of the member inside the command's
    // row.
    add(&c->option);
    for (const CommandOption* o : c->options) add(o);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // Compares addresses: if two rows had one name, the lookup could return only one of them and
    // the other would fail here.
    EXPECT_EQ(optionNamed(rows[i]->name), rows[i]) << rows[i]->name;
    // Starting at i + 1 visits each pair once and never pairs a row with itself.
    for (size_t j = i + 1; j < rows.size(); ++j) {
      // Names are C strings, so STRNE compares their characters; a plain inequality would compare
      // pointers and pass for two equal names stored apart.
      EXPECT_STRNE(rows[i]->name, rows[j]->name);
      // Rows without a letter all hold 0 and would look like duplicates of each other, hence the
      // guard.
      if (rows[i]->letter != 0) EXPECT_NE(rows[i]->letter, rows[j]->letter) << rows[i]->name << ", " << rows[j]->name;
    }
  }
}

// A value each option that needs one can take, for the test below.
std::string sampleValue(const CommandOption& o) {
  // The samples are really parsed, so each must pass the parser's checks: 850 is a code page it
  // knows, and ";" is one ASCII character.
  const std::pair<std::string_view, const char*> samples[] = {
      {"delimiter", ";"},    {"fields-from", "f.csv"}, {"codepage", "850"},   {"encoding", "cp1252"},
      {"output", "out.csv"}, {"suffix", ".orig"},      {"like", "OLD"},      {"where", "CITY=B"}};
  for (const auto& [name, value] : samples)
    if (name == o.name) return value;
  // An option missing from the list fails the test by name. Since the macro doesn't leave the
  // function, a placeholder is still returned and the remaining options go on being tested.
  ADD_FAILURE() << "--" << o.name << " needs a value: give it a sample here";
  return "x";
}

// The ways of giving the option: --NAME, or --NAME=VALUE and --NAME VALUE.
std::vector<std::vector<std::string>> optionForms(const CommandOption& o) {
  const std::string word = "--" + std::string(o.name);
  // An option whose value may be left out is tried only bare, like one that takes none: --wait
  // gives the single form {"--wait"}, while --codepage gives {"--codepage=850"} and {"--codepage",
  // "850"}.
  if (o.value != OptionValue::Needed) return {{word}};
  return {{word + "=" + sampleValue(o)}, {word, sampleValue(o)}};
}

// Each option a command's row names, and those every command takes, are ones the command line
// takes with that command, as --NAME=VALUE and as --NAME VALUE (create's with the file its
// fields come from); the editor's with editing.
TEST(CommandLine, EveryOptionOfACommandGoesWithIt) {
  // Each pass builds the smallest command line that should be valid for one command, one option
  // and one way of writing it, adding whatever else that pairing requires, and then parses it.
  for (const DataCommand* c : dataCommands()) {
    // A copy, because the options common to the commands are appended to it and the command's own
    // list must stay as it is.
    std::vector<const CommandOption*> options(c->options.begin(), c->options.end());
    // The two ends come from separate calls, so everyCommandsOptions has to hand out the same
    // sequence each time.
    options.insert(options.end(), everyCommandsOptions().begin(), everyCommandsOptions().end());
    for (const CommandOption* option : options) {
      for (const std::vector<std::string>& form : optionForms(*option)) {
        // --like gives create's fields as --fields-from does, and goes without it.
        const bool like = std::string_view(option->name) == "like";
        // True for --fields-from itself and for any other option tried with --create, apart from
        // --like. So --create with --truncate becomes "--create --fields-from=f.csv --truncate
        // sales", since --truncate is refused there without a file of fields.
        const bool takesAFile =
            !like && (std::string_view(option->name) == "fields-from" || std::string_view(c->option.name) == "create");
        std::vector<std::string> args = {"--" + std::string(c->option.name)};
        // When --fields-from is the option being tried, its own form supplies the file, and adding
        // it here would give it twice.
        if (takesAFile && std::string_view(option->name) != "fields-from") args.push_back("--fields-from=f.csv");
        // --delete takes its records by --where, without which it is a wrong command line.
        if (std::string_view(c->option.name) == "delete" && std::string_view(option->name) != "where")
          args.push_back("--where=CITY=B");
        // --import keeps the files it replaces only for an update, which alone takes --backup.
        const std::string_view name = option->name;
        if (std::string_view(c->option.name) == "import" && (name == "backup" || name == "suffix"))
          args.push_back("--update");
        // The option goes directly before the database name, so a bare "--wait" is followed by
        // "sales" and the parse also shows that the name isn't swallowed as its value.
        args.insert(args.end(), form.begin(), form.end());
        args.push_back("sales");
        // How many operands a command wants depends on the options given, so the count is asked of
        // a stand-alone line carrying just those that replace --create's field list.
        CommandLine probe;
        if (takesAFile) give(probe, "fields-from", "f.csv");
        if (like) give(probe, "like", "OLD");
        // The count is of words after the database name. --check needs none, while --import and
        // --sort need at least one; "A:1" then serves as the file name or the key.
        for (size_t i = 0; i < c->operands(probe).least; ++i) args.push_back("A:1");
        try {
          const CommandLine l = parseCommandLine(args);
          // Compares pointers: the parser must return the very row of the table, not an equal
          // copy.
          EXPECT_EQ(l.command, c) << joined(args);
          EXPECT_TRUE(l.has(*option)) << joined(args);
          // The value is compared only where one was supplied; the bare forms of the other options
          // have none to compare.
          if (option->value == OptionValue::Needed) EXPECT_EQ(l.value(*option), sampleValue(*option)) << joined(args);
        } catch (const UsageError& e) {
          ADD_FAILURE() << joined(args) << ": " << e.message;
        }
      }
    }
  }
  for (const CommandOption* option : editorOptions()) {
    // Taken by value because the database name is appended. With no command word among the
    // arguments, the line means editing.
    for (std::vector<std::string> args : optionForms(*option)) {
      args.push_back("sales");
      try {
        EXPECT_TRUE(parseCommandLine(args).has(*option)) << joined(args);
      } catch (const UsageError& e) {
        ADD_FAILURE() << joined(args) << ": " << e.message;
      }
    }
  }
}

// The manual page as man reads it: options written with roff's escaped minus signs.
TEST(CommandLine, TheManualPageNamesEveryOption) {
  std::ifstream in(TABLORIX_MANUAL_PAGE);
  // Stops the test at once, since with no page to read every search below would fail and hide the
  // real cause.
  ASSERT_TRUE(in) << TABLORIX_MANUAL_PAGE;
  std::ostringstream page;
  page << in.rdbuf();
  // Copied, because the escaping below changes the string in place.
  for (std::string option : everyOption()) {
    // Puts a backslash before each dash: "--read-only" becomes "\-\-read\-only". After an
    // insertion at position at, the dash itself sits at at + 1, so the search resumes at at + 2;
    // resuming any earlier would find the same dash again and never end. "/3" has no dash and
    // stays as it is.
    for (size_t at = option.find('-'); at != std::string::npos; at = option.find('-', at + 2)) option.insert(at, "\\");
    EXPECT_NE(page.str().find(option), std::string::npos) << option;
  }
  // The newlines on both sides tie each status to a whole line of roff source, so a digit
  // elsewhere on the page doesn't count. BI alternates bold and italic and joins its arguments, so
  // "128+ N" is printed as 128+N.
  for (const char* status : {"\n.B 64\n", "\n.BI 128+ N\n", "\n.B 3\n", "\n.B 2\n", "\n.B 1\n", "\n.B 0\n"})
    EXPECT_NE(page.str().find(status), std::string::npos) << status;
}

}  // namespace
}  // namespace tablorix
