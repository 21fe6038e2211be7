// tablorix: edit the record files of a PC-FILE database in a terminal, or create, export,
// import, check and repair them from the command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/utf8.h"
#include "console/terminal_backend.h"
#include "control/browse_cycle.h"
#include "control/command_line.h"
#include "control/commands/data_commands.h"
#include "control/common_options.h"

namespace {

using namespace tablorix;

constexpr const char* kUsageLine =
    "Usage: tablorix [OPTION]... [NAME[/3]]\n"
    "Try 'tablorix --help' for more information.\n";

// The command tail as DOS passed it: a separating blank, then the words.
Text commandTailOf(const std::vector<std::string>& words) {
  Text tail;
  for (const std::string& w : words) tail += " " + w;
  return tail;
}

int editDatabase(const CommandLine& line) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("tablorix: standard input and output must be a terminal\n", stderr);
    return exit_status::NotATerminal;
  }
  auto backend = makeTerminalBackend(*findCodePage(codePageOf(line)));
  if (!backend) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "tablorix: cannot use the terminal type \"%s\" (TERM)\n",
                 printableText(term != nullptr ? term : "").c_str());
    return exit_status::Refused;
  }
  Program program;
  program.fileCalls = &systemFileCalls();
  program.commandTail = commandTailOf(line.operands);
  program.readOnly = line.has(kReadOnlyOption);
  program.console.backend = backend.get();
  const int status = runProgram(program);
  for (const Text& message : program.settledMessages)
    std::fprintf(stderr, "tablorix: %s\n", printableText(message).c_str());
  for (const Text& message : {program.fatalMessage, program.fileMessage})
    if (!message.empty()) std::fprintf(stderr, "tablorix: %s\n", printableText(message).c_str());
  return status;
}

// Descriptors 0, 1 and 2 that were closed when the program was started are opened on
// /dev/null, before anything else is opened: a database file opened in their place would
// receive what is written to standard output or error. False when that cannot be done.
bool standardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
    if (opened != fd) return false;
  }
  return true;
}

// The status of a text written to standard output with stdio: a full disk or a closed pipe is
// the error report, not the success it would seem once the buffer is lost at the exit.
int statusOfStandardOutput() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_status::Normal;
  std::fprintf(stderr, "tablorix: standard output: %s\n", std::strerror(errno));
  return exit_status::ErrorReport;
}

}  // namespace

int main(int argc, char** argv) {
  if (!standardDescriptorsOpen()) return exit_status::ErrorReport;
  // A file-size limit then makes a write fail with EFBIG, which is reported and taken back like
  // any failing write, instead of killing the program part-way (and, editing, with the
  // terminal left raw).
  std::signal(SIGXFSZ, SIG_IGN);
  CommandLine line;
  try {
    line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tablorix: %s\n%s", printableText(e.message).c_str(), kUsageLine);
    return exit_status::Usage;
  }
  switch (line.action) {
    case Action::Help:
      std::fputs(helpText().c_str(), stdout);
      return statusOfStandardOutput();
    case Action::Version:
      std::printf("tablorix %s\n", TABLORIX_VERSION);
      return statusOfStandardOutput();
    case Action::Edit:
      return editDatabase(line);
    case Action::RunCommand:
      break;
  }
  DescriptorOutput out(STDOUT_FILENO, "standard output"), err(STDERR_FILENO, "standard error");
  return runDataCommand(line, out, err, systemFileCalls());
}
