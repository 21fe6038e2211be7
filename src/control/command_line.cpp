/*
 * Turns the words of the command line into one CommandLine, or throws UsageError at the first
 * thing it refuses. It works in two passes: the words are read left to right into the line being
 * built, then the checks that need the whole line run, because an option may stand before the
 * command it goes with. A request for help or the version skips the second pass, though a word
 * refused during the first still throws. Which options, operands and values a data command accepts
 * comes from the commands' table, which also supplies their part of the help text.
 */
#include "control/command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/code_page.h"
#include "control/commands/data_commands.h"

namespace tablorix {

namespace {

constexpr const char* kBinaryLayoutWord = "/3";

// --delimiter=C: one character, "\t" for a tab; not one that ends or quotes a value.
void takeDelimiter(CommandLine& line, const std::string& value) {
  const std::string given = value == "\\t" ? "\t" : value;
  // An empty or longer value becomes 0, which the range test below refuses with the same message.
  // The unsigned cast keeps a byte such as 0xE9 at 233, above the range, where a signed char would
  // be negative.
  const auto c = given.size() == 1 ? static_cast<unsigned char>(given[0]) : 0;
  if (!(c == '\t' || (c >= 0x20 && c < 0x7F)) || c == '"')
    throw UsageError{"--delimiter takes one ASCII character other than the double quote ('\\t' for a tab), not '" +
                     value + "'"};
  line.delimiter = static_cast<char>(c);
}

// The options that go with one data command or another (which, the commands' table says): a
// flag, one that takes a value as it stands, or one whose value is checked as it is taken.
struct CommandOption {
  // Each row sets exactly one of flag, value and take: longOption tests flag, then take, and uses
  // value without a null test.
  const char* name;
  bool CommandLine::*flag;
  std::string CommandLine::*value;
  void (*take)(CommandLine&, const std::string&);
};

// Data command names are looked up before these, so a name that is also a command's would never be
// found here.
constexpr CommandOption kCommandOptions[] = {
    {"with-deleted", &CommandLine::withDeleted, nullptr, nullptr},
    {"no-header", &CommandLine::noHeader, nullptr, nullptr},
    {"truncate", &CommandLine::truncate, nullptr, nullptr},
    {"translit", &CommandLine::translit, nullptr, nullptr},
    {"fields-from", nullptr, &CommandLine::fieldsFrom, nullptr},
    {"delimiter", nullptr, nullptr, takeDelimiter},
};

const CommandOption* commandOptionNamed(std::string_view name) {
  for (const CommandOption& o : kCommandOptions)
    if (name == o.name) return &o;
  return nullptr;
}

bool takes(const DataCommand& c, std::string_view option) {
  return std::find(c.options.begin(), c.options.end(), option) != c.options.end();
}

// "--export", or "--import or --create" for an option more commands take.
std::string commandsTaking(std::string_view option) {
  std::string names;
  for (const DataCommand* c : dataCommands())
    if (takes(*c, option)) names += (names.empty() ? "--" : " or --") + std::string(c->name);
  return names;
}

// Reads the options left to right; the words that are not options are the operands.
struct Parser {
  const std::vector<std::string>& args;
  // The first word not yet read. valueOf moves it too, so a value taken from the next word is not
  // read again as an operand.
  size_t next = 0;
  CommandLine line;
  std::vector<std::string> commandOptions;  // options given that go with data commands

  [[noreturn]] static void refuse(const std::string& message) { throw UsageError{message}; }

  bool helpOrVersion() const { return line.action == Action::Help || line.action == Action::Version; }

  // The same command given twice is accepted. Once help or the version is asked for, later
  // commands are ignored, so they cannot conflict; two different commands before it are still
  // refused.
  void setCommand(const DataCommand& c) {
    if (helpOrVersion()) return;
    if (line.command != nullptr && line.command != &c)
      refuse("--" + std::string(c.name) + " and --" + line.command->name + " cannot be given together");
    line.action = Action::RunCommand;
    line.command = &c;
  }

  // The value of --name=VALUE, or of --name VALUE.
  std::string valueOf(const std::string& name, const std::optional<std::string>& attached) {
    if (attached) return *attached;
    // The next word is taken whatever it looks like: in "--codepage --verbose" the value is
    // "--verbose". An attached but empty value, as in "--codepage=", counts as given.
    if (next >= args.size()) refuse("option '--" + name + "' requires an argument");
    return args[next++];
  }

  void codePage(const std::string& value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be the number: "850x" parses as 850 but stops before the x, so it is
    // refused, as are an empty value and one too large for an int.
    if (error != std::errc{} || end != value.data() + value.size() || findCodePage(number) == nullptr) {
      std::string known;
      for (const int n : supportedCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(n);
      refuse("unknown code page '" + value + "' (" + known + ")");
    }
    line.codePage = number;
  }

  void longOption(const std::string& word) {
    // The first '=' splits the word: in "--delimiter=;" it is at 11, so the name is the 9
    // characters from 2 and the value is ";". Any later '=' belongs to the value.
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::optional<std::string> attached;
    if (equals != std::string::npos) attached = word.substr(equals + 1);
    const auto noValue = [&] {
      if (attached) refuse("option '--" + name + "' takes no argument");
    };
    if (name == "help") {
      noValue();
      line.action = Action::Help;
    } else if (name == "version") {
      noValue();
      // Help wins over the version in either order; shortOptions keeps the same rule.
      if (line.action != Action::Help) line.action = Action::Version;
    } else if (name == "read-only") {
      noValue();
      line.readOnly = true;
    } else if (name == "verbose") {
      noValue();
      line.verbose = true;
    } else if (name == "codepage") {
      codePage(valueOf(name, attached));
    } else if (const DataCommand* c = dataCommandNamed(name)) {
      // A command's value must be attached with '='. Unlike valueOf, this leaves the following
      // word to be an operand, normally the database name.
      if (c->takeValue == nullptr) noValue();
      setCommand(*c);
      if (attached) c->takeValue(line, *attached);
    } else if (const CommandOption* o = commandOptionNamed(name)) {
      if (o->flag != nullptr) {
        noValue();
        line.*(o->flag) = true;
      } else if (o->take != nullptr) {
        o->take(line, valueOf(name, attached));
      } else {
        line.*(o->value) = valueOf(name, attached);
      }
      commandOptions.push_back(name);
    } else {
      refuse("unrecognized option '" + word + "'");
    }
  }

  void shortOptions(const std::string& word) {
    // Letters may be grouped, "-Rv" being the same as "-R -v"; none of them takes a value.
    for (size_t i = 1; i < word.size(); ++i) {
      switch (word[i]) {
        case 'h': line.action = Action::Help; break;
        case 'V':
          if (line.action != Action::Help) line.action = Action::Version;
          break;
        case 'R': line.readOnly = true; break;
        case 'v': line.verbose = true; break;
        default: refuse(std::string("invalid option -- '") + word[i] + "'");
      }
    }
  }

  void readAll() {
    bool optionsEnded = false;
    while (next < args.size()) {
      const std::string& word = args[next++];
      // An empty word and a lone "-" are operands. After "--" so is everything, which lets a
      // database name begin with a dash.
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

  // Each option that belongs to data commands is given with one that takes it.
  void checkOptionsFitTheCommand() const {
    for (const std::string& name : commandOptions)
      if (line.command == nullptr || !takes(*line.command, name))
        refuse("--" + name + " goes only with " + commandsTaking(name));
    if (line.readOnly && line.action != Action::Edit) refuse("--read-only goes only with editing");
    if (line.verbose && line.action == Action::Edit) refuse("--verbose goes only with the database commands");
    if (line.command != nullptr && line.command->checkLine != nullptr) line.command->checkLine(line);
  }

  void checkOperands() {
    if (line.action == Action::Edit) {
      checkEditOperands();
      return;
    }
    // RunCommand is set together with the command in setCommand, so the pointer can be used here.
    const std::vector<std::string>& words = line.operands;
    if (words.empty()) refuse("missing database name after --" + std::string(line.command->name));
    const Operands wanted = line.command->operands(line);
    // The first word is the database name, so the counts leave it out. With most = 1 and three
    // words, 2 > 1 refuses words[2], the first one too many.
    if (words.size() - 1 < wanted.least) refuse(wanted.missing);
    if (words.size() - 1 > wanted.most) refuse("extra operand '" + words[wanted.most + 1] + "'");
    for (size_t i = 1; i < words.size() && wanted.fault != nullptr; ++i)
      if (const std::string fault = wanted.fault(words[i]); !fault.empty()) refuse(fault);
  }

  // A name and "/3", each at most once, "/3" as a word of its own or right after the name.
  void checkEditOperands() {
    // The words are put in one order, the name first and "/3" last: "/3 STOCK" becomes "STOCK /3".
    // A second "/3" is taken as the name if there is none yet, and refused otherwise. "STOCK/3" as
    // one word is passed on unsplit.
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

// The code pages are written out here, while codePage asks the supported list, so a change to that
// list needs one here too.
std::string helpText() {
  std::string text =
      "Usage: tablorix [OPTION]... [NAME[/3]]\n"
      "       tablorix COMMAND NAME ...\n"
      "Edit the database NAME: the files NAME.HDR, NAME.INX and NAME.DTA (a trailing .HDR,\n"
      ".INX or .DTA is taken off). Without NAME the program asks for one. NAME/3, or /3 as\n"
      "a word of its own, reads the index with binary record numbers.\n"
      "\n"
      "Options:\n"
      "  -R, --read-only      open the database for looking only: no record is changed,\n"
      "                       added or deleted, and no file is written\n"
      "  -v, --verbose        after a command, a line on standard error of what it did\n"
      "      --codepage=N     the code page of the database's characters: 437 (the\n"
      "                       default), 850, 852, 858, 865 or 1252\n"
      "  -h, --help           show this text and end\n"
      "  -V, --version        show the version and end\n"
      "\n"
      "Commands (no terminal needed; results on standard output):\n";
  for (const DataCommand* c : dataCommands()) text += c->usage;
  return text +
         "\n"
         "Exit status: 0 done; 1 refused, or --check found something wrong; 2 a file could\n"
         "not be read or written (the error report); 3 not a terminal; 64 a wrong command\n"
         "line; 128 + N ended by signal N.\n"
         "See tablorix(1) for the keys and the file formats.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  Parser p{arguments, 0, {}, {}};
  p.readAll();
  if (p.helpOrVersion()) return p.line;
  // Options are checked before operands, so a misplaced option is reported ahead of a missing
  // database name.
  p.checkOptionsFitTheCommand();
  p.checkOperands();
  return p.line;
}

}  // namespace tablorix
