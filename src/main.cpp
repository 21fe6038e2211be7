// tablorix: edit the record files of a PC-FILE database in a terminal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/browse_cycle.h"
#include "console/terminal_backend.h"

namespace {

const char* const kUsage =
    "Usage: tablorix [NAME[/3]]\n"
    "Edit the PC-FILE database NAME (the files NAME.HDR, NAME.INX and NAME.DTA).\n"
    "Without NAME the program asks for one. /3 reads the index with binary record numbers.\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "See tablorix(1) for the keys.\n";

constexpr int kNotATerminal = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tablorix %s\n", TABLORIX_VERSION);
    return 0;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("tablorix: standard input and output must be a terminal\n", stderr);
    return kNotATerminal;
  }
  // A file-size limit then makes the write fail with EFBIG, which the error report shows,
  // instead of killing the program with the terminal left raw.
  std::signal(SIGXFSZ, SIG_IGN);
  tablorix::Program program;
  // The command tail as DOS passed it: a separating blank, then the arguments.
  for (int i = 1; i < argc; ++i) program.commandTail += std::string(" ") + argv[i];
  auto backend = tablorix::makeTerminalBackend();
  program.console.backend = backend.get();
  const int status = tablorix::runProgram(program);
  if (!program.fatalMessage.empty()) std::fprintf(stderr, "tablorix: %s\n", program.fatalMessage.c_str());
  return status;
}
