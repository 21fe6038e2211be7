// The database commands on the largest database (3999 records of 22 fields of 60 characters):
// export, check, repair, a sort by a field whose order is not the index's, and an import of
// 3999 rows into an empty database. Each is timed as the
// program run to its end with its output to /dev/null, beside cat of the same files, and as
// the program's own work in this process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "control/commands/data_commands.h"
#include "dbfiles/database_create.h"
#include "largest_database.h"

extern char** environ;

namespace tablorix::bench {
namespace {

namespace fs = std::filesystem;

struct Files {
  testing::TempDir dir;
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  Files() {
    writeLargestDatabase(dir.path.string());
    CommandLine line;
    line.action = Action::RunCommand;
    line.command = dataCommandNamed("export");
    line.operands = {path(kName)};
    StringOutput csv, err;
    runDataCommand(line, csv, err, systemFileCalls());
    std::ofstream(dir.path / "big.csv", std::ios::binary) << csv.text;
    for (const char* extension : {".HDR", ".INX", ".DTA"})
      fs::copy_file(path(std::string(kName) + extension), path(std::string(kSorted) + extension));
    fs::copy_file(path(std::string(kName) + ".INX"), path(std::string(kSorted) + ".INX.ORIGINAL"));
  }
  static constexpr const char* kSorted = "SORTED";
};

const Files& files() {
  static const Files f;
  return f;
}

// Runs the program to its end with standard output to /dev/null; its exit status and the
// seconds it took.
std::pair<int, double> timedRun(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds};
}

void timeProgram(benchmark::State& state, const std::vector<std::string>& args, const std::function<void()>& before = {}) {
  for (auto _ : state) {
    if (before) before();
    const auto [status, seconds] = timedRun(args);
    if (status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status) + " from " + args[0] + " " + args[1]).c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// A fresh empty database for each import.
void emptyCopy() {
  const Files& f = files();
  for (const char* extension : {".HDR", ".INX", ".DTA"}) fs::remove(f.path(std::string("NEW") + extension));
  std::vector<NewField> fields;
  for (int i = 1; i <= kFields; ++i) fields.push_back({"FIELD " + std::string(i < 10 ? "0" : "") + std::to_string(i), kFieldWidth});
  Settled settled;  // a new name: nothing to settle
  createDatabase(f.path("NEW"), fields, defaultCodePage(), systemFileCalls(), settled);
}

// Damage for each repair to mend, a key of the first entry that disagrees with its record, and
// none of the backups the runs before made: a sound database would leave repair nothing to do.
void damagedIndex() {
  const Files& f = files();
  for (const auto& e : fs::directory_iterator(f.dir.path))
    if (e.path().filename().string().find(".~") != std::string::npos) fs::remove(e.path());
  std::fstream index(f.path(std::string(kName) + ".INX"), std::ios::in | std::ios::out | std::ios::binary);
  index.put('~');
}


// The copy to sort given back its index in record order, as the files were made, so that each
// sort has it to do, and none of the backups the runs before made.
void unsortedCopy() {
  const Files& f = files();
  for (const auto& e : fs::directory_iterator(f.dir.path))
    if (e.path().filename().string().starts_with(std::string(Files::kSorted) + ".INX.~")) fs::remove(e.path());
  fs::copy_file(f.path(std::string(Files::kSorted) + ".INX.ORIGINAL"), f.path(std::string(Files::kSorted) + ".INX"),
                fs::copy_options::overwrite_existing);
}

// The key the sort is timed with: the words of field 2, in no order the index has.
constexpr const char* kSortKey = "FIELD 02";

std::vector<std::string> command(const char* option, const std::string& name, const std::string& file = {}) {
  std::vector<std::string> args{TABLORIX_PROGRAM, option, files().path(name)};
  if (!file.empty()) args.push_back(files().path(file));
  return args;
}

void exportProgram(benchmark::State& s) { timeProgram(s, command("--export", kName)); }
void checkProgram(benchmark::State& s) { timeProgram(s, command("--check", kName)); }
void repairProgram(benchmark::State& s) { timeProgram(s, command("--repair", kName), damagedIndex); }
void importProgram(benchmark::State& s) { timeProgram(s, command("--import", "NEW", "big.csv"), emptyCopy); }
void sortProgram(benchmark::State& s) {
  std::vector<std::string> args = command("--sort", Files::kSorted);
  args.push_back(kSortKey);
  timeProgram(s, args, unsortedCopy);
}
void catDatabase(benchmark::State& s) {
  const Files& f = files();
  const std::string base = f.path(kName);
  timeProgram(s, {"cat", base + ".HDR", base + ".INX", base + ".DTA"});
}
void catCsv(benchmark::State& s) { timeProgram(s, {"cat", files().path("big.csv")}); }

BENCHMARK(catDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(exportProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(checkProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(repairProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sortProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(catCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(importProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same commands in this process, output discarded: the program's own share.
struct Discard final : TextOutput {
  void write(std::string_view) override {}
};

// The operands after the database's name: the file to import, the sort's key.
void timeInProcess(benchmark::State& state, const char* command, const std::string& name, const std::string& operand = {},
                   const std::function<void()>& before = {}) {
  Discard out, err;
  CommandLine line;
  line.action = Action::RunCommand;
  line.command = dataCommandNamed(command);
  line.operands = {files().path(name)};
  if (!operand.empty()) line.operands.push_back(operand);
  for (auto _ : state) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    const int status = runDataCommand(line, out, err, systemFileCalls());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status)).c_str());
      break;
    }
  }
}

void exportOwnWork(benchmark::State& s) { timeInProcess(s, "export", kName); }
void checkOwnWork(benchmark::State& s) { timeInProcess(s, "check", kName); }
void repairOwnWork(benchmark::State& s) { timeInProcess(s, "repair", kName, {}, damagedIndex); }
void importOwnWork(benchmark::State& s) { timeInProcess(s, "import", "NEW", files().path("big.csv"), emptyCopy); }
void sortOwnWork(benchmark::State& s) { timeInProcess(s, "sort", Files::kSorted, kSortKey, unsortedCopy); }
BENCHMARK(exportOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(checkOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(repairOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(importOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sortOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tablorix::bench
