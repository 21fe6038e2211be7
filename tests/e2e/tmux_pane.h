#pragma once
// Runs the built program in a real terminal: a pane of 80 x 25 on a private tmux server, fed
// with keys by their tmux names and read back as text, colours and cursor.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/program_harness.h"

namespace tablorix::e2e {

// A program run to its end with its arguments, its standard input from /dev/null and its
// standard output and error caught.
struct CommandResult {
  int status = -1;  // the exit status, or 128 plus the signal's number
  std::string out;
  std::string err;
};
CommandResult runCommand(const std::vector<std::string>& argv);

bool tmuxAvailable();

// One cell as the terminal shows it. Colours are CGA numbers (0 black, 1 blue, ... 7 light grey,
// 8-15 the bright ones), -1 for the terminal's default colour.
struct ShownCell {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
};

// The colours a person sees: reverse video swapped, bold brightening a dark foreground.
struct SeenColours {
  int fg;
  int bg;
  bool operator==(const SeenColours&) const = default;
};
SeenColours seenColours(const ShownCell& c);

struct Cursor {
  int x = -1;  // 0-based column
  int y = -1;  // 0-based row
  bool shown = false;
};

// The pane at one moment: 25 rows of 80 cells, the cursor, and whether the program still
// holds the alternate screen.
struct Shot {
  std::vector<std::vector<ShownCell>> cells;
  Cursor cursor;
  bool alternateScreen = false;
  // 1-based, like the program's own rows and columns; rows as UTF-8 without trailing blanks.
  const ShownCell& at(int row, int column) const;
  std::string row(int r) const;
  std::string span(int row, int from, int to) const;  // columns from..to, blanks kept
  std::string text() const;  // every row, one a line, with row numbers
  bool shows(const std::string& s) const;  // on any row
};

// Parses what `capture-pane -p -e -N` prints: SGR codes whose state carries across lines.
std::vector<std::vector<ShownCell>> parseCapture(const std::string& capture, int rows, int columns);

struct TmuxPane {
  explicit TmuxPane(std::string term);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  testing::TempDir dir;   // the pane's working directory, holding the database files
  std::string term;       // TERM inside the pane
  std::string server;     // the private socket name, used by this pane alone
  bool serverUp = false;
  // A second server whose pane runs a read-only client of the first: its capture is what an
  // attached terminal shows (the pane's own capture leaves out cells that an erase coloured
  // past a row's last character).
  std::string viewer;
  bool viewerUp = false;

  // Starts a shell snippet in the pane; "$TABLORIX" names the program under test. When the
  // snippet ends, its status goes to the file `status`; the terminal modes before and after it
  // to `stty-before.txt` and `stty-after.txt` (stty -g), readable in `stty.txt`.
  void runShell(const std::string& snippet);
  // Starts the program with these arguments under that shell; its process id goes to
  // `program.pid`.
  void runProgram(const std::vector<std::string>& args);
  // Starts the program as the pane's own process, as a terminal emulator would: closing the
  // terminal hangs up on the program itself. Its exit status cannot be seen.
  void runProgramAsPaneProcess(const std::vector<std::string>& args);

  void keys(const std::vector<std::string>& tmuxKeyNames);
  void key(const std::string& tmuxKeyName) { keys({tmuxKeyName}); }
  void type(const std::string& literal);
  void resize(int columns, int rows);
  // From now on every byte the program writes to the terminal is appended to this file.
  void recordOutput(const std::string& file);
  // Closes the terminal: the server ends and every pane of it hangs up.
  void killServer();

  Shot shot();
  // Polls the pane until the condition holds; on timeout records a failure showing the pane.
  bool waitFor(const std::function<bool(const Shot&)>& condition, const std::string& what,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool waitForText(const std::string& s) {
    return waitFor([&](const Shot& sh) { return sh.shows(s); }, "\"" + s + "\" on screen");
  }
  bool waitForRow(int row, const std::string& s) {
    return waitFor([&](const Shot& sh) { return sh.row(row).find(s) != std::string::npos; },
                   "\"" + s + "\" on row " + std::to_string(row));
  }
  bool waitForCursor(int row, int column);  // 1-based, shown
  // The exit status the snippet's program ended with, once it has ended.
  std::optional<int> waitForExit();
  // Waits for the process to be gone (it has no parent here to collect it).
  bool waitForProgramGone();
  int programPid() const;
  // Waits until the file holds the text (from byte `from` on); returns where it begins, or
  // npos after a failure.
  size_t waitForFileText(const std::string& file, const std::string& text, size_t from = 0);
  // Bells rung so far, and a wait for the n-th.
  int bells() const;
  bool waitForBells(int n);

  std::string readFile(const std::string& name) const;
  void writeFile(const std::string& name, const std::string& bytes) const;

  Shot last;  // the pane as the last poll saw it

  // One tmux client call on this server; its standard output.
  std::string tmux(std::vector<std::string> args, bool mustSucceed = true);
  void startPane(const std::vector<std::string>& command);
  void startViewer();
};

// Single-quotes a text for the shell.
std::string shellQuoted(const std::string& s);

}  // namespace tablorix::e2e
