#include "control/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace tablorix {
namespace {

struct GoodCase {
  std::vector<std::string> args;
  Command command;
  std::vector<std::string> operands;
  std::function<bool(const CommandLine&)> also = [](const CommandLine&) { return true; };
};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(CommandLine, CommandsOptionsAndOperands) {
  const GoodCase cases[] = {
      {{}, Command::Edit, {}},
      {{"sales"}, Command::Edit, {"sales"}},
      {{"sales/3"}, Command::Edit, {"sales/3"}},
      {{"sales", "/3"}, Command::Edit, {"sales", "/3"}},
      {{"/3", "sales"}, Command::Edit, {"sales", "/3"}},
      {{"/3"}, Command::Edit, {"/3"}},
      {{"/data/3rd/sales"}, Command::Edit, {"/data/3rd/sales"}},
      {{"-R", "sales"}, Command::Edit, {"sales"}, [](const CommandLine& l) { return l.readOnly; }},
      {{"--read-only", "sales"}, Command::Edit, {"sales"}, [](const CommandLine& l) { return l.readOnly; }},
      {{"--codepage=850", "sales"}, Command::Edit, {"sales"}, [](const CommandLine& l) { return l.codePage == 850; }},
      {{"--codepage", "1252", "sales"}, Command::Edit, {"sales"}, [](const CommandLine& l) { return l.codePage == 1252; }},
      {{"sales"}, Command::Edit, {"sales"}, [](const CommandLine& l) { return l.codePage == 437 && !l.readOnly; }},
      {{"--", "-odd"}, Command::Edit, {"-odd"}},
      {{"-"}, Command::Edit, {"-"}},
      {{"-h"}, Command::Help, {}},
      {{"--help", "sales"}, Command::Help, {"sales"}},
      {{"-V"}, Command::Version, {}},
      {{"--version", "--help"}, Command::Help, {}},
      {{"-RV"}, Command::Version, {}},
      {{"--create", "new", "NAME:20", "CITY:15"}, Command::Create, {"new", "NAME:20", "CITY:15"}},
      {{"--create", "new", "--fields-from", "f.csv"}, Command::Create, {"new"},
       [](const CommandLine& l) { return l.fieldsFrom == "f.csv"; }},
      {{"--create", "--fields-from=f.csv", "new"}, Command::Create, {"new"},
       [](const CommandLine& l) { return l.fieldsFrom == "f.csv"; }},
      {{"--export", "sales"}, Command::Export, {"sales"},
       [](const CommandLine& l) { return l.exportFormat == ExportFormat::Csv && !l.withDeleted; }},
      {{"--export=tsv", "sales"}, Command::Export, {"sales"}, [](const CommandLine& l) { return l.exportFormat == ExportFormat::Tsv; }},
      {{"--export=json", "sales"}, Command::Export, {"sales"}, [](const CommandLine& l) { return l.exportFormat == ExportFormat::Json; }},
      {{"--export=jsonl", "--with-deleted", "sales"}, Command::Export, {"sales"},
       [](const CommandLine& l) { return l.exportFormat == ExportFormat::JsonLines && l.withDeleted; }},
      {{"--import", "sales", "rows.csv", "--no-header", "--truncate"}, Command::Import, {"sales", "rows.csv"},
       [](const CommandLine& l) { return l.noHeader && l.truncate; }},
      {{"--check", "sales"}, Command::Check, {"sales"}},
      {{"--repair", "sales"}, Command::Repair, {"sales"}},
      {{"--pack", "--codepage=865", "sales"}, Command::Pack, {"sales"}, [](const CommandLine& l) { return l.codePage == 865; }},
  };
  for (const auto& c : cases) {
    CommandLine l;
    try {
      l = parseCommandLine(c.args);
    } catch (const UsageError& e) {
      ADD_FAILURE() << joined(c.args) << ": " << e.message;
      continue;
    }
    EXPECT_EQ(l.command, c.command) << joined(c.args);
    EXPECT_EQ(l.operands, c.operands) << joined(c.args);
    EXPECT_TRUE(c.also(l)) << joined(c.args);
  }
}

TEST(CommandLine, WhatCannotBeTakenIsAUsageError) {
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
      {{"--create", "new", "A:1", "--fields-from", "f.csv"}, "extra operand 'A:1'"},
      {{"--check", "--repair", "sales"}, "--repair and --check cannot be given together"},
      {{"--with-deleted", "sales"}, "--with-deleted goes only with --export"},
      {{"--export", "--no-header", "sales"}, "--no-header goes only with --import"},
      {{"--fields-from", "f.csv", "sales"}, "--fields-from goes only with --create"},
      {{"-R", "--export", "sales"}, "--read-only goes only with editing"},
      {{"--check=yes", "sales"}, "option '--check' takes no argument"},
      {{"--read-only=1", "sales"}, "option '--read-only' takes no argument"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parseCommandLine(args);
      ADD_FAILURE() << joined(args) << ": taken";
    } catch (const UsageError& e) {
      EXPECT_NE(e.message.find(message), std::string::npos) << joined(args) << ": " << e.message;
    }
  }
}

constexpr const char* kOptions[] = {"--read-only", "-R", "--codepage", "--help", "-h", "--version", "-V",
                                    "--create", "--fields-from", "--export", "--with-deleted", "--import",
                                    "--no-header", "--truncate", "--check", "--repair", "--pack", "/3"};

TEST(CommandLine, TheHelpNamesEveryOption) {
  const std::string help = helpText();
  for (const char* option : kOptions) EXPECT_NE(help.find(option), std::string::npos) << option;
  for (const std::string line : {"64", "128 + N"}) EXPECT_NE(help.find(line), std::string::npos) << line;
}

// The manual page as man reads it: options written with roff's escaped minus signs.
TEST(CommandLine, TheManualPageNamesEveryOption) {
  std::ifstream in(TABLORIX_MANUAL_PAGE);
  ASSERT_TRUE(in) << TABLORIX_MANUAL_PAGE;
  std::ostringstream page;
  page << in.rdbuf();
  for (std::string option : kOptions) {
    for (size_t at = option.find('-'); at != std::string::npos; at = option.find('-', at + 2)) option.insert(at, "\\");
    EXPECT_NE(page.str().find(option), std::string::npos) << option;
  }
  for (const char* status : {"\n.B 64\n", "\n.BI 128+ N\n", "\n.B 3\n", "\n.B 2\n", "\n.B 1\n", "\n.B 0\n"})
    EXPECT_NE(page.str().find(status), std::string::npos) << status;
}

}  // namespace
}  // namespace tablorix
