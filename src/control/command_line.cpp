#include "control/command_line.h"

#include <charconv>
#include <optional>

#include "common/code_page.h"

namespace tablorix {

namespace {

constexpr const char* kBinaryLayoutWord = "/3";

struct CommandOption {
  const char* name;
  Command command;
};

constexpr CommandOption kCommandOptions[] = {
    {"create", Command::Create}, {"export", Command::Export}, {"import", Command::Import},
    {"check", Command::Check},   {"repair", Command::Repair}, {"pack", Command::Pack},
};

const char* commandOptionName(Command c) {
  for (const CommandOption& o : kCommandOptions)
    if (o.command == c) return o.name;
  return "";
}

// Reads the options left to right; the words that are not options are the operands.
struct Parser {
  const std::vector<std::string>& args;
  size_t next = 0;
  CommandLine line;
  bool commandGiven = false;
  std::vector<std::string> onlyWith;  // options given that go with one command alone

  [[noreturn]] static void refuse(const std::string& message) { throw UsageError{message}; }

  void setCommand(Command c, const std::string& option) {
    if (line.command == Command::Help || line.command == Command::Version) return;
    if (commandGiven && line.command != c) refuse("--" + option + " and --" + commandOptionName(line.command) + " cannot be given together");
    line.command = c;
    commandGiven = true;
  }

  // The value of --name=VALUE, or of --name VALUE.
  std::string valueOf(const std::string& name, const std::optional<std::string>& attached) {
    if (attached) return *attached;
    if (next >= args.size()) refuse("option '--" + name + "' requires an argument");
    return args[next++];
  }

  void codePage(const std::string& value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end != value.data() + value.size() || findCodePage(number) == nullptr) {
      std::string known;
      for (const int n : supportedCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(n);
      refuse("unknown code page '" + value + "' (" + known + ")");
    }
    line.codePage = number;
  }

  void exportFormat(const std::string& value) {
    if (value == "csv") {
      line.exportFormat = ExportFormat::Csv;
    } else if (value == "tsv") {
      line.exportFormat = ExportFormat::Tsv;
    } else if (value == "json") {
      line.exportFormat = ExportFormat::Json;
    } else if (value == "jsonl") {
      line.exportFormat = ExportFormat::JsonLines;
    } else {
      refuse("unknown export format '" + value + "' (csv, tsv, json, jsonl)");
    }
  }

  void longOption(const std::string& word) {
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::optional<std::string> attached;
    if (equals != std::string::npos) attached = word.substr(equals + 1);
    const auto noValue = [&] {
      if (attached) refuse("option '--" + name + "' takes no argument");
    };
    if (name == "help") {
      noValue();
      line.command = Command::Help;
    } else if (name == "version") {
      noValue();
      if (line.command != Command::Help) line.command = Command::Version;
    } else if (name == "read-only") {
      noValue();
      line.readOnly = true;
    } else if (name == "codepage") {
      codePage(valueOf(name, attached));
    } else if (name == "export") {
      setCommand(Command::Export, name);
      if (attached) exportFormat(*attached);
    } else if (name == "with-deleted" || name == "no-header" || name == "truncate") {
      noValue();
      (name == "with-deleted" ? line.withDeleted : name == "no-header" ? line.noHeader : line.truncate) = true;
      onlyWith.push_back(name);
    } else if (name == "fields-from") {
      line.fieldsFrom = valueOf(name, attached);
      onlyWith.push_back(name);
    } else {
      for (const CommandOption& o : kCommandOptions) {
        if (name != o.name) continue;
        noValue();
        setCommand(o.command, name);
        return;
      }
      refuse("unrecognized option '" + word + "'");
    }
  }

  void shortOptions(const std::string& word) {
    for (size_t i = 1; i < word.size(); ++i) {
      switch (word[i]) {
        case 'h': line.command = Command::Help; break;
        case 'V':
          if (line.command != Command::Help) line.command = Command::Version;
          break;
        case 'R': line.readOnly = true; break;
        default: refuse(std::string("invalid option -- '") + word[i] + "'");
      }
    }
  }

  void readAll() {
    bool optionsEnded = false;
    while (next < args.size()) {
      const std::string& word = args[next++];
      if (optionsEnded || word.size() < 2 || word[0] != '-') {
        line.operands.push_back(word);
      } else if (word == "--") {
        optionsEnded = true;
      } else if (word.starts_with("--")) {
        longOption(word);
      } else {
        shortOptions(word);
      }
    }
  }

  // Each option that belongs to one command is given with it.
  void checkOptionsFitTheCommand() const {
    for (const std::string& name : onlyWith) {
      const Command wanted = name == "with-deleted" ? Command::Export : name == "fields-from" ? Command::Create : Command::Import;
      if (line.command != wanted) refuse("--" + name + " goes only with --" + commandOptionName(wanted));
    }
    if (line.readOnly && line.command != Command::Edit) refuse("--read-only goes only with editing");
  }

  void checkOperands() {
    std::vector<std::string>& words = line.operands;
    const auto extra = [&](size_t allowed) {
      if (words.size() > allowed) refuse("extra operand '" + words[allowed] + "'");
    };
    const auto needName = [&] {
      if (words.empty()) refuse("missing database name after --" + std::string(commandOptionName(line.command)));
    };
    switch (line.command) {
      case Command::Help:
      case Command::Version:
        return;
      case Command::Edit:
        checkEditOperands();
        return;
      case Command::Create:
        needName();
        if (!line.fieldsFrom.empty()) extra(1);
        if (line.fieldsFrom.empty() && words.size() < 2) refuse("missing FIELD:WIDTH after the database name");
        return;
      case Command::Import:
        needName();
        if (words.size() < 2) refuse("missing file to import after the database name");
        extra(2);
        return;
      case Command::Export:
      case Command::Check:
      case Command::Repair:
      case Command::Pack:
        needName();
        extra(1);
        return;
    }
  }

  // A name and "/3", each at most once, "/3" as a word of its own or right after the name.
  void checkEditOperands() {
    std::vector<std::string>& words = line.operands;
    std::vector<std::string> names;
    bool binary = false;
    for (const std::string& w : words) {
      if (w == kBinaryLayoutWord && !binary) {
        binary = true;
      } else if (names.empty()) {
        names.push_back(w);
      } else {
        refuse("extra operand '" + w + "'");
      }
    }
    words = names;
    if (binary) words.push_back(kBinaryLayoutWord);
  }
};

}  // namespace

const char* helpText() {
  return "Usage: tablorix [OPTION]... [NAME[/3]]\n"
         "       tablorix COMMAND NAME ...\n"
         "Edit the database NAME: the files NAME.HDR, NAME.INX and NAME.DTA (a trailing .HDR,\n"
         ".INX or .DTA is taken off). Without NAME the program asks for one. NAME/3, or /3 as\n"
         "a word of its own, reads the index with binary record numbers.\n"
         "\n"
         "Options:\n"
         "  -R, --read-only      open the database for looking only: no record is changed,\n"
         "                       added or deleted, and no file is written\n"
         "      --codepage=N     the code page of the database's characters: 437 (the\n"
         "                       default), 850, 852, 858, 865 or 1252\n"
         "  -h, --help           show this text and end\n"
         "  -V, --version        show the version and end\n"
         "\n"
         "Commands (no terminal needed; results on standard output):\n"
         "      --create NAME FIELD:WIDTH...\n"
         "      --create NAME --fields-from FILE.csv\n"
         "                       make a new, empty database\n"
         "      --export[=csv|tsv|json|jsonl] NAME [--with-deleted]\n"
         "                       write every record (CSV by default)\n"
         "      --import NAME FILE [--no-header] [--truncate]\n"
         "                       add the rows of a CSV or TSV file as records\n"
         "      --check NAME     report whether the index and the data file agree\n"
         "      --repair NAME    rebuild the index from the data file (old one kept as .BAK)\n"
         "      --pack NAME      the same, and drop the deleted records from the data file\n"
         "\n"
         "Exit status: 0 done; 1 refused, or --check found something wrong; 2 a file could\n"
         "not be read or written (the error report); 3 not a terminal; 64 a wrong command\n"
         "line; 128 + N ended by signal N.\n"
         "See tablorix(1) for the keys and the file formats.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  Parser p{arguments, 0, {}, false, {}};
  p.readAll();
  if (p.line.command == Command::Help || p.line.command == Command::Version) return p.line;
  p.checkOptionsFitTheCommand();
  p.checkOperands();
  return p.line;
}

}  // namespace tablorix
