/*
 * Turns the words of the command line into a CommandLine in two passes. readAll splits them into
 * options and operands and throws UsageError for an option that no table has or a value that does
 * not fit. The two checks then judge the line as a whole, since a command may stand after its own
 * options. Options are told apart by the address of their row, so tables that share an option must
 * point to the same row. --help and --version skip the second pass.
 */
#include "control/command_line.h"

#include <algorithm>

#include "control/commands/data_commands.h"
#include "control/common_options.h"

namespace tablorix {

namespace {

constexpr const char* kBinaryLayoutWord = "/3";

const CommandOption kHelpOption{"help", OptionValue::None, 'h'};
const CommandOption kVersionOption{"version", OptionValue::None, 'V'};

constexpr const CommandOption* kProgramOptions[] = {&kHelpOption, &kVersionOption};
constexpr const CommandOption* kEditorOptions[] = {&kReadOnlyOption, &kCodePageOption};
constexpr const CommandOption* kEveryCommandsOptions[] = {&kVerboseOption, &kCodePageOption, &kWaitOption};

bool among(std::span<const CommandOption* const> options, const CommandOption* o) {
  return std::find(options.begin(), options.end(), o) != options.end();
}

// Every option of every table, each shared one once for each table it is in.
std::vector<const CommandOption*> everyOption() {
  std::vector<const CommandOption*> all(std::begin(kProgramOptions), std::end(kProgramOptions));
  all.insert(all.end(), std::begin(kEditorOptions), std::end(kEditorOptions));
  all.insert(all.end(), std::begin(kEveryCommandsOptions), std::end(kEveryCommandsOptions));
  for (const DataCommand* c : dataCommands()) {
    all.push_back(&c->option);
    all.insert(all.end(), c->options.begin(), c->options.end());
  }
  return all;
}

// The first match in everyOption's order wins, so of two different rows with the same name or
// letter the later one could not be reached. The pointer returned is to the row itself, not into
// the vector built for the search.
template <typename Matches>
const CommandOption* optionWhere(Matches matches) {
  for (const CommandOption* o : everyOption())
    if (matches(*o)) return o;
  return nullptr;
}

// The command an option gives; null for an option that gives none.
const DataCommand* commandGivenBy(const CommandOption* o) {
  for (const DataCommand* c : dataCommands())
    if (&c->option == o) return c;
  return nullptr;
}

bool takenBy(const DataCommand& c, const CommandOption* o) {
  return among(kEveryCommandsOptions, o) || among(c.options, o);
}

// "editing", "the database commands", or "--import or --create" for an option a few take.
std::string takersOf(const CommandOption* o) {
  std::string commands;
  // Cleared by the first command that does not take the option; if it stays true, one phrase
  // replaces the list of names.
  bool everyCommand = true;
  for (const DataCommand* c : dataCommands()) {
    if (takenBy(*c, o)) {
      commands += (commands.empty() ? "--" : " or --") + std::string(c->option.name);
    } else {
      everyCommand = false;
    }
  }
  if (everyCommand) commands = "the database commands";
  if (!among(kEditorOptions, o)) return commands;
  return commands.empty() ? "editing" : "editing or " + commands;
}

// Reads the options left to right; the words that are not options are the operands.
struct Parser {
  const std::vector<std::string>& args;
  // Index of the first word not yet read. longOption and shortOptions move it on when they take
  // the next word as a value, so readAll does not see that word as an operand.
  size_t next = 0;
  CommandLine line;

  // Does not return, which is why callers can use a pointer right after refusing its null case.
  [[noreturn]] static void refuse(const std::string& message) { throw UsageError{message}; }

  bool helpOrVersion() const { return line.action == Action::Help || line.action == Action::Version; }

  // The same command may be given twice; two different ones are refused. Once help or the version
  // is asked for, commands no longer clash: --help --create --check is no error.
  void setCommand(const DataCommand& c) {
    if (helpOrVersion()) return;
    if (line.command != nullptr && line.command != &c)
      refuse("--" + std::string(c.option.name) + " and --" + line.command->option.name + " cannot be given together");
    line.action = Action::RunCommand;
    line.command = &c;
  }

  // The option as the line gives it (as "--delimiter" or "-o"), with its value.
  void take(const CommandOption& o, const std::string& given, const std::optional<std::string>& value) {
    // Comes before the test for --help, so a bad value is refused even on a line that asks for
    // help. An option given without its optional value is not checked.
    if (value && o.fault != nullptr)
      if (const std::string fault = o.fault(*value); !fault.empty())
        refuse("invalid argument '" + *value + "' for '" + given + "': " + fault);
    if (&o == &kHelpOption) {
      line.action = Action::Help;
      return;
    }
    if (&o == &kVersionOption) {
      // --help wins over --version in either order.
      if (line.action != Action::Help) line.action = Action::Version;
      return;
    }
    // The command's own row is stored by give as well, so checkOptionsFitTheCommand has to let it
    // through.
    if (const DataCommand* c = commandGivenBy(&o)) setCommand(*c);
    line.give(o, value);
  }

  void longOption(const std::string& word) {
    const size_t equals = word.find('=');
    // In "--wait=5" the = is at 6, so the name is the 4 characters from 2 and the value is "5".
    // "--wait=" gives an empty value, which is not the same as none.
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = word.substr(equals + 1);
    const CommandOption* o = optionNamed(name);
    if (o == nullptr) refuse("unrecognized option '" + word + "'");
    if (o->value == OptionValue::None && value) refuse("option '--" + name + "' takes no argument");
    // A needed value is fetched from the next word whatever that word looks like, even "--". An
    // optional one is not, so in "--wait 5" the 5 becomes an operand.
    if (o->value == OptionValue::Needed && !value) {
      if (next >= args.size()) refuse("option '--" + name + "' requires an argument");
      value = args[next++];
    }
    take(*o, "--" + name, value);
  }

  // Letters run together ("-Rv"); one that takes a value takes the rest of the word, or for a
  // value it needs, the next word.
  void shortOptions(const std::string& word) {
    for (size_t i = 1; i < word.size(); ++i) {
      const char letter = word[i];
      const CommandOption* o = optionWhere([&](const CommandOption& row) { return row.letter == letter; });
      if (o == nullptr) refuse(std::string("invalid option -- '") + letter + "'");
      const std::string given = std::string("-") + letter;
      if (o->value == OptionValue::None) {
        take(*o, given, std::nullopt);
        continue;
      }
      std::optional<std::string> value;
      // An = after the letter is part of the value; only long options cut one off.
      if (i + 1 < word.size()) {
        value = word.substr(i + 1);
      } else if (o->value == OptionValue::Needed) {
        if (next >= args.size()) refuse(std::string("option requires an argument -- '") + letter + "'");
        value = args[next++];
      }
      take(*o, given, value);
      return;
    }
  }

  void readAll() {
    bool optionsEnded = false;
    while (next < args.size()) {
      const std::string& word = args[next++];
      // A lone "-" and an empty word are operands, as is everything after the first "--", which is
      // itself dropped.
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

  // Each option given is one that the editor or the command given takes.
  void checkOptionsFitTheCommand() const {
    // Editing has no command, so only kEditorOptions count there. A command takes an editor option
    // only if its own table or kEveryCommandsOptions lists it too, as the latter does
    // kCodePageOption.
    for (const GivenOption& g : line.options) {
      const bool taken = line.command == nullptr ? among(kEditorOptions, g.option)
                                                 : g.option == &line.command->option || takenBy(*line.command, g.option);
      if (!taken) refuse("--" + std::string(g.option->name) + " goes only with " + takersOf(g.option));
    }
    // Runs after the loop, so checkLine sees only options that the command takes.
    if (line.command != nullptr && line.command->checkLine != nullptr) line.command->checkLine(line);
  }

  void checkOperands() {
    if (line.action == Action::Edit) {
      checkEditOperands();
      return;
    }
    const std::vector<std::string>& words = line.operands;
    // Must come before the counts below: with no words, words.size() - 1 would wrap round to a
    // huge number.
    if (words.empty()) refuse("missing database name after --" + std::string(line.command->option.name));
    // Asked with the whole line, since the count can depend on the options: --create wants at
    // least one FIELD:WIDTH, but none with --like.
    const Operands wanted = line.command->operands(line);
    if (words.size() - 1 < wanted.least) refuse(wanted.missing);
    // words[0] is the database name, so the first word too many is at most + 1. With most 0 and
    // the words A B, that is B at 1.
    if (words.size() - 1 > wanted.most) refuse("extra operand '" + words[wanted.most + 1] + "'");
    for (size_t i = 1; i < words.size() && wanted.fault != nullptr; ++i)
      if (const std::string fault = wanted.fault(words[i]); !fault.empty()) refuse(fault);
  }

  // A name and "/3", each at most once, "/3" as a word of its own or right after the name.
  void checkEditOperands() {
    std::vector<std::string>& words = line.operands;
    std::vector<std::string> names;
    bool binary = false;
    for (const std::string& w : words) {
      // Only the separate word is caught here; "NAME/3" is kept whole as the name.
      if (w == kBinaryLayoutWord && !binary) {
        binary = true;
      } else if (names.empty()) {
        names.push_back(w);
      } else {
        refuse("extra operand '" + w + "'");
      }
    }
    // Brings the words into one order: "/3 NAME" and "NAME /3" both end as NAME, then /3. A lone
    // "/3" stays the only operand.
    words = names;
    if (binary) words.push_back(kBinaryLayoutWord);
  }
};

}  // namespace

bool CommandLine::has(const CommandOption& o) const {
  return std::any_of(options.begin(), options.end(), [&](const GivenOption& g) { return g.option == &o; });
}

// Searches from the end, so the last one given decides: after --wait=5 --wait there is no value,
// while values still returns "5".
std::optional<std::string> CommandLine::value(const CommandOption& o) const {
  const auto last = std::find_if(options.rbegin(), options.rend(), [&](const GivenOption& g) { return g.option == &o; });
  return last == options.rend() ? std::nullopt : last->value;
}

// Options given without a value are passed over, so an empty result does not mean that the option
// was not given; has tells that.
std::vector<std::string> CommandLine::values(const CommandOption& o) const {
  std::vector<std::string> given;
  for (const GivenOption& g : options)
    if (g.option == &o && g.value) given.push_back(*g.value);
  return given;
}

void CommandLine::give(const CommandOption& o, std::optional<std::string> value) {
  options.push_back({&o, std::move(value)});
}

std::span<const CommandOption* const> editorOptions() { return kEditorOptions; }
std::span<const CommandOption* const> everyCommandsOptions() { return kEveryCommandsOptions; }
std::span<const CommandOption* const> programOptions() { return kProgramOptions; }

// Matches whole names only, without the leading dashes; a shortened name finds nothing.
const CommandOption* optionNamed(std::string_view name) {
  return optionWhere([&](const CommandOption& row) { return name == row.name; });
}

std::string helpText() {
  // This text is written by hand, apart from the option tables: a change to an editor option, a
  // code page or an exit status has to be made here too. Only the commands' part comes from their
  // rows.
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
      "      --wait[=SECONDS] with a command: wait for a database another program holds\n"
      "                       (at most SECONDS), then run; without it, or past SECONDS,\n"
      "                       the command ends with status 75\n"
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
         "line; 75 the database is in use by another program (try again later); 128 + N\n"
         "ended by signal N.\n"
         "See tablorix(1) for the keys and the file formats.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  Parser p{arguments, 0, {}};
  p.readAll();
  // Leaves before the checks, so --help works on a line that lacks operands or mixes options.
  // line.command may be set even so, which is why the action has to be looked at first.
  if (p.helpOrVersion()) return p.line;
  // Goes before checkOperands, whose operands callback reads the options: for --create,
  // --fields-from together with --like is refused by then.
  p.checkOptionsFitTheCommand();
  p.checkOperands();
  return p.line;
}

}  // namespace tablorix
