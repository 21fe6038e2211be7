#include "e2e/tmux_pane.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "harness/sgr.h"

extern char** environ;

namespace tablorix::e2e {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr auto kPollInterval = std::chrono::milliseconds(15);

// Servers of one test process are told apart by a running number.
std::atomic<int> serverCount{0};

// The environment for tmux clients: a UTF-8 locale (tmux and the pane need one), and no TMUX,
// so that a suite started inside tmux does not talk to the caller's server.
std::vector<std::string> clientEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("TMUX=", 0) == 0 || v.rfind("TMUX_PANE=", 0) == 0 || v.rfind("LC_ALL=", 0) == 0 ||
        v.rfind("LANG=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("LC_ALL=C.UTF-8");
  env.push_back("LANG=C.UTF-8");
  return env;
}

void drain(int fd, std::string& into, bool& open) {
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0)
    into.append(buf, static_cast<size_t>(n));
  else if (n == 0 || errno != EINTR)
    open = false;
}

// An ANSI colour number to the CGA number the program composes its attributes from (blue and
// red swapped); the indexed colours past the first sixteen cannot come from the program.
int cgaFromAnsi(int ansi) {
  static constexpr int kCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (ansi < 0) return -1;
  return ansi < 16 ? kCga[ansi & 7] + (ansi >= 8 ? 8 : 0) : 100 + ansi;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool processGone(int pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  // A process nobody collects stays a zombie: it has ended all the same.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Around the snippet: the terminal modes before and after it, and its status, the status file
// appearing last and whole. Then the pane stays alive, the terminal as the snippet left it (a
// dead pane would hide the cursor), until the terminal closes. The faults a test sends leave
// no core files.
const char* const kPrologue = "ulimit -c 0\nstty -g > stty-before.txt 2>&1\n";
const char* const kEpilogue =
    "\ns=$?\nstty -g > stty-after.txt 2>&1\nstty -a > stty.txt 2>&1\necho $s > status.part\n"
    "mv status.part status\nexec cat > /dev/null 2>&1\n";

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv) {
  // Close-on-exec, so that a tmux server started by the command does not hold them open.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<std::string> env = clientEnvironment();
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (auto& a : argvCopy) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  CommandResult r;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) drain(out[0], r.out, outOpen);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) drain(err[0], r.err, errOpen);
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

bool tmuxAvailable() { return runCommand({"tmux", "-V"}).status == 0; }

SeenColours seenColours(const ShownCell& c) {
  int fg = c.fg;
  if (c.bold && fg >= 0 && fg < 8) fg += 8;
  return c.reverse ? SeenColours{c.bg, fg} : SeenColours{fg, c.bg};
}

std::vector<std::vector<ShownCell>> parseCapture(const std::string& capture, int rows, int columns) {
  std::vector<std::vector<ShownCell>> cells(static_cast<size_t>(rows),
                                            std::vector<ShownCell>(static_cast<size_t>(columns)));
  testing::SgrPen pen;
  int row = 0, column = 0;
  size_t i = 0;
  while (i < capture.size() && row < rows) {
    const char ch = capture[i];
    if (ch == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      // What tmux reports beyond the program's own attributes does not matter here.
      if (end < capture.size() && capture[end] == 'm') testing::applySgr(testing::sgrNumbers(capture.substr(i + 2, end - i - 2)), pen);
      i = end + 1;
    } else if (ch == '\n') {
      ++row;
      column = 0;
      ++i;
    } else {
      // Code page 437 glyphs come back as UTF-8; one code point a cell.
      const Utf8Char decoded = decodeUtf8(capture, i);
      const char32_t cp = decoded.fault == Utf8Fault::kNone ? decoded.codePoint : U'\uFFFD';
      i += decoded.length;
      if (column < columns) {
        cells[static_cast<size_t>(row)][static_cast<size_t>(column)] =
            ShownCell{cp, cgaFromAnsi(pen.foreground), cgaFromAnsi(pen.background), pen.bold, pen.reverse, pen.underline};
      }
      ++column;
    }
  }
  return cells;
}

const ShownCell& Shot::at(int row, int column) const {
  return cells.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(column - 1));
}

std::string Shot::row(int r) const {
  std::string s;
  if (r < 1 || r > static_cast<int>(cells.size())) return s;
  for (const ShownCell& c : cells[static_cast<size_t>(r - 1)]) appendUtf8(s, c.glyph);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Shot::span(int r, int from, int to) const {
  std::string s;
  for (int c = from; c <= to; ++c) appendUtf8(s, at(r, c).glyph);
  return s;
}

std::string Shot::text() const {
  std::string s;
  for (int r = 1; r <= static_cast<int>(cells.size()); ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d|", r);
    s += num + row(r) + "\n";
  }
  s += "cursor x=" + std::to_string(cursor.x) + " y=" + std::to_string(cursor.y) +
       (cursor.shown ? " shown" : " hidden") + (alternateScreen ? ", alternate screen" : "") + "\n";
  return s;
}

bool Shot::shows(const std::string& s) const {
  for (int r = 1; r <= static_cast<int>(cells.size()); ++r)
    if (row(r).find(s) != std::string::npos) return true;
  return false;
}

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The name carries the process id, a running number and the working directory's unique suffix:
// a process id alone comes round again, and a server left by an earlier run that was killed
// must never be taken for this one.
TmuxPane::TmuxPane(std::string t) : term(std::move(t)) {
  const std::string dirName = dir.path.filename().string();
  server = "tablorix-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serverCount++) + "-" +
           dirName.substr(dirName.rfind('-') + 1);
  viewer = server + "-viewer";
}

TmuxPane::~TmuxPane() {
  const int pid = programPid();
  killServer();
  // The program may still be leaving its database after the hang-up; let it finish before its
  // directory goes, and end it if it does not.
  if (pid > 0 && !waitForProgramGone()) kill(pid, SIGKILL);
}

std::string TmuxPane::tmux(std::vector<std::string> args, bool mustSucceed) {
  args.insert(args.begin(), {"tmux", "-L", server});
  const CommandResult r = runCommand(args);
  if (mustSucceed && r.status != 0) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    ADD_FAILURE() << "tmux failed (" << r.status << "): " << line << "\n" << r.err;
  }
  return r.out;
}

void TmuxPane::startPane(const std::vector<std::string>& command) {
  // The pane's TERM comes from the server's default-terminal, which only a configuration read
  // at the server's start sets in time for the first pane. escape-time 0 passes Esc and
  // Alt-letters on as they come; remain-on-exit keeps the screen readable after the program.
  const auto conf = dir.path / "tmux.conf";
  std::ofstream(conf) << "set -g default-terminal " << term << "\n"
                      << "set -s escape-time 0\n"
                      << "set -g remain-on-exit on\n"
                      << "set -g status off\n"
                      << "set -g history-limit 0\n"
                      << "set-hook -g alert-bell \"run-shell 'echo BELL >> "
                      << (dir.path / "bells").string() << "'\"\n";
  std::vector<std::string> args = {"-f", conf.string(), "new-session", "-d", "-s", "e2e", "-x",
                                   std::to_string(kColumns), "-y", std::to_string(kRows), "-c",
                                   dir.path.string(), "-e", "LC_ALL=C.UTF-8", "-e", "LANG=C.UTF-8",
                                   "-e", std::string("TABLORIX=") + TABLORIX_PROGRAM};
  args.insert(args.end(), command.begin(), command.end());
  if (runCommand({"tmux", "-L", server, "has-session"}).status == 0) {
    ADD_FAILURE() << "a tmux server named " << server << " is running already; it is not this test's";
    return;
  }
  tmux(args);
  serverUp = true;
  startViewer();
  // Should this test process die before it kills the server (a crash, ctest's timeout), the
  // server ends with it instead of keeping the program waiting in a pane.
  const std::string serverPid = tmux({"display", "-p", "#{pid}"});
  const std::string watch = std::to_string(getpid());
  const std::string pid = serverPid.substr(0, serverPid.find('\n'));
  tmux({"run-shell", "-b",
        "while kill -0 " + watch + " 2>/dev/null && kill -0 " + pid + " 2>/dev/null; do sleep 1; done; kill " + pid +
            " 2>/dev/null; true"});
}

void TmuxPane::startViewer() {
  const auto conf = dir.path / "viewer.conf";
  std::ofstream(conf) << "set -g default-terminal tmux-256color\n"
                      << "set -s escape-time 0\n"
                      << "set -g status off\n"
                      << "set -g history-limit 0\n";
  const std::string attach = "exec env -u TMUX tmux -u -L " + server + " attach -r -t e2e";
  const CommandResult r =
      runCommand({"tmux", "-L", viewer, "-f", conf.string(), "new-session", "-d", "-s", "view", "-x",
                  std::to_string(kColumns), "-y", std::to_string(kRows), "-e", "LC_ALL=C.UTF-8", attach});
  if (r.status != 0) {
    ADD_FAILURE() << "the viewing tmux server did not start: " << r.err;
    return;
  }
  viewerUp = true;
  const std::string watch = std::to_string(getpid());
  const std::string viewerPid = runCommand({"tmux", "-L", viewer, "display", "-p", "#{pid}"}).out;
  const std::string pid = viewerPid.substr(0, viewerPid.find('\n'));
  runCommand({"tmux", "-L", viewer, "run-shell", "-b",
              "while kill -0 " + watch + " 2>/dev/null && kill -0 " + pid + " 2>/dev/null; do sleep 1; done; kill " +
                  pid + " 2>/dev/null; true"});
}

void TmuxPane::runShell(const std::string& snippet) { startPane({"/bin/sh", "-c", kPrologue + snippet + kEpilogue}); }

static std::string programCommand(const std::vector<std::string>& args) {
  std::string cmd = "sh -c 'echo $$ > program.pid; exec \"$TABLORIX\" \"$@\"' tablorix";
  for (const auto& a : args) cmd += " " + shellQuoted(a);
  return cmd;
}

void TmuxPane::runProgram(const std::vector<std::string>& args) { runShell(programCommand(args)); }

void TmuxPane::runProgramAsPaneProcess(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"/bin/sh", "-c", "echo $$ > program.pid; exec \"$TABLORIX\" \"$@\"",
                                      "tablorix"};
  command.insert(command.end(), args.begin(), args.end());
  startPane(command);
}

void TmuxPane::keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxPane::type(const std::string& literal) { tmux({"send-keys", "-t", "e2e", "-l", literal}); }

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxPane::recordOutput(const std::string& file) {
  tmux({"pipe-pane", "-t", "e2e", "-o", "cat >> " + shellQuoted((dir.path / file).string())});
}

void TmuxPane::killServer() {
  if (viewerUp) {
    const std::string socket = runCommand({"tmux", "-L", viewer, "display", "-p", "#{socket_path}"}).out;
    runCommand({"tmux", "-L", viewer, "kill-server"});
    viewerUp = false;
    std::error_code ignored;
    if (!socket.empty()) std::filesystem::remove(socket.substr(0, socket.find('\n')), ignored);
  }
  if (!serverUp) return;
  // tmux leaves the socket of a killed server behind; the test takes it away too.
  const std::string socket = tmux({"display", "-p", "#{socket_path}"}, false);
  tmux({"kill-server"}, false);
  serverUp = false;
  std::error_code ignored;
  if (!socket.empty()) std::filesystem::remove(socket.substr(0, socket.find('\n')), ignored);
}

Shot TmuxPane::shot() {
  // The cursor and the modes from the pane, the cells as the attached viewer shows them.
  const std::string status =
      tmux({"display", "-p", "-t", "e2e", "#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on} #{pane_height}"});
  const std::string capture =
      viewerUp ? runCommand({"tmux", "-L", viewer, "capture-pane", "-p", "-e", "-N", "-t", "view"}).out
               : tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"});
  Shot s;
  int shown = 0, alternate = 0, height = kRows;
  std::sscanf(status.c_str(), "%d %d %d %d %d", &s.cursor.x, &s.cursor.y, &shown, &alternate, &height);
  s.cursor.shown = shown == 1;
  s.alternateScreen = alternate == 1;
  s.cells = parseCapture(capture, height, kColumns);
  return s;
}

bool TmuxPane::waitFor(const std::function<bool(const Shot&)>& condition, const std::string& what,
                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    last = shot();
    if (condition(last)) return true;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  ADD_FAILURE() << "TERM=" << term << ": timed out waiting for " << what << "; the pane shows:\n" << last.text();
  return false;
}

bool TmuxPane::waitForCursor(int row, int column) {
  return waitFor(
      [&](const Shot& s) { return s.cursor.shown && s.cursor.y == row - 1 && s.cursor.x == column - 1; },
      "the cursor at row " + std::to_string(row) + ", column " + std::to_string(column));
}

std::optional<int> TmuxPane::waitForExit() {
  const auto path = dir.path / "status";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) {
      if (serverUp) last = shot();
      ADD_FAILURE() << "TERM=" << term << ": the program did not end; the pane shows:\n" << last.text();
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::atoi(fileText(path).c_str());
}

int TmuxPane::programPid() const { return std::atoi(fileText(dir.path / "program.pid").c_str()); }

bool TmuxPane::waitForProgramGone() {
  const int pid = programPid();
  if (pid <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!processGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

size_t TmuxPane::waitForFileText(const std::string& file, const std::string& text, size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::string bytes = readFile(file);
    const size_t at = bytes.size() > from ? bytes.find(text, from) : std::string::npos;
    if (at != std::string::npos) return at;
    if (std::chrono::steady_clock::now() > deadline) {
      std::string shown;
      for (char c : text) shown += c == '\x1b' ? std::string("\\e") : std::string(1, c);
      ADD_FAILURE() << "TERM=" << term << ": \"" << shown << "\" not written to " << file;
      return std::string::npos;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxPane::bells() const {
  std::ifstream in(dir.path / "bells");
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line == "BELL";
  return n;
}

bool TmuxPane::waitForBells(int n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bells() < n) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "TERM=" << term << ": expected " << n << " bells, heard " << bells();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::string TmuxPane::readFile(const std::string& name) const { return fileText(dir.path / name); }

void TmuxPane::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir.path / name, std::ios::binary) << bytes;
}

}  // namespace tablorix::e2e
