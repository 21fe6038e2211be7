// The data commands on the largest database beside the floor and beside sqlite3 doing the same
// job, in one interleaved run. The floor (bench/floor.c) starts, reads the files the command
// reads and writes as many bytes as it writes; for the commands that change the database it
// writes them crash-safely (a temporary file, fdatasync, rename, a directory fsync). Each round
// runs every command's three contenders one after the other, the order rotated from round to
// round, and takes the ratios within the round, so that the machine's speed of the moment cancels
// out; the medians are printed as a table. Every run is started through bench/measured_run.c,
// which times it and takes its peak resident memory from wait4.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dbfiles/database_create.h"
#include "largest_database.h"

extern char** environ;

namespace tablorix::bench {
namespace {

namespace fs = std::filesystem;

struct Measured {
  int status = -1;
  double seconds = 0;
  double peakKilobytes = 0;
};

// Runs argv through measured_run with standard input from /dev/null, standard output to
// `output` and standard error to /dev/null.
Measured measuredRun(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
  int report[2];
  if (pipe(report) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);
  std::vector<std::string> copy{MEASURED_RUN_PROGRAM};
  copy.insert(copy.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  Measured m;
  const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  char text[128] = {};
  const ssize_t n = started ? read(report[0], text, sizeof text - 1) : -1;
  close(report[0]);
  int status = 0;
  if (started) waitpid(pid, &status, 0);
  long long ns = 0;
  long peak = 0;
  if (n > 0 && std::sscanf(text, "%d %lld %ld", &m.status, &ns, &peak) == 3) {
    m.seconds = static_cast<double>(ns) / 1e9;
    m.peakKilobytes = static_cast<double>(peak);
  }
  return m;
}

// One command, and what the floor and sqlite3 do for it; before() puts the files as the job
// finds them, untimed, before each run of any of the three.
struct Job {
  std::string name;
  std::vector<std::string> program, floor, sqlite;
  std::function<void()> before;
  bool crashSafeFloor = false;
};

struct Workspace {
  testing::TempDir dir;
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  void copy(const std::string& from, const std::string& to) const {
    fs::copy_file(path(from), path(to), fs::copy_options::overwrite_existing);
  }
  // Removes every file whose name begins with prefix.
  void removeStartingWith(const std::string& prefix) const {
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename().string().starts_with(prefix)) fs::remove(e.path());
  }
  long size(const std::string& name) const { return static_cast<long>(fs::file_size(path(name))); }
};

const std::vector<std::string> kExtensions{".HDR", ".INX", ".DTA"};

std::vector<std::string> databaseFiles(const Workspace& w, const std::string& name) {
  std::vector<std::string> files;
  for (const std::string& e : kExtensions) files.push_back(w.path(name + e));
  return files;
}

std::string fieldName(int i) { return "FIELD " + std::string(i < 10 ? "0" : "") + std::to_string(i); }

std::string sqliteTable() {
  std::string columns;
  for (int i = 1; i <= kFields; ++i) columns += (i > 1 ? "," : "") + ("\"" + fieldName(i) + "\" TEXT");
  return "CREATE TABLE t(" + columns + ")";
}

// The floor of a command that reads `reads` and writes `bytes` to standard output.
std::vector<std::string> floorWriting(long bytes, const std::vector<std::string>& reads) {
  std::vector<std::string> args{FLOOR_PROGRAM, "-c", std::to_string(bytes)};
  args.insert(args.end(), reads.begin(), reads.end());
  return args;
}

// The floor of a command that reads `reads` and writes the files of `writes` (path and size)
// crash-safely.
std::vector<std::string> floorReplacing(const std::vector<std::pair<std::string, long>>& writes,
                                        const std::vector<std::string>& reads) {
  std::vector<std::string> args{FLOOR_PROGRAM, "-s"};
  for (const auto& [path, bytes] : writes) {
    args.push_back("-o");
    args.push_back(path + ":" + std::to_string(bytes));
  }
  args.insert(args.end(), reads.begin(), reads.end());
  return args;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The bytes a command writes to standard output, from a run of it.
long bytesWritten(const Workspace& w, const std::vector<std::string>& argv) {
  measuredRun(argv, w.path("output"));
  return w.size("output");
}

std::vector<Job> jobs(const Workspace& w) {
  writeLargestDatabase(w.dir.path.string());
  const std::string big = w.path(kName);
  const std::vector<std::string> bigFiles = databaseFiles(w, kName);
  const std::vector<std::string> program{TABLORIX_PROGRAM};
  const std::vector<std::string> sqlite{"sqlite3", "-batch"};
  measuredRun(with(program, {"--export", big}), w.path("big.csv"));
  // The empty database to import into, and the same in sqlite3.
  std::vector<NewField> fields;
  for (int i = 1; i <= kFields; ++i) fields.push_back({fieldName(i), kFieldWidth});
  Settled settled;  // a new name: nothing to settle
  createDatabase(w.path("EMPTY"), fields, defaultCodePage(), systemFileCalls(), settled);
  measuredRun(with(sqlite, {w.path("empty.sqlite"), sqliteTable()}));
  w.copy("empty.sqlite", "big.sqlite");
  measuredRun(with(sqlite, {w.path("big.sqlite"), ".import --csv --skip 1 " + w.path("big.csv") + " t"}));
  for (const std::string& e : kExtensions) w.copy(kName + e, "SORTED" + e);
  w.copy("SORTED.INX", "SORTED.INX.ORIGINAL");

  const auto emptyNew = [&w] {
    w.removeStartingWith("NEW.");
    for (const std::string& e : kExtensions) w.copy("EMPTY" + e, "NEW" + e);
    w.removeStartingWith("new.sqlite");
    w.copy("empty.sqlite", "new.sqlite");
  };
  const auto unsorted = [&w] {
    w.removeStartingWith("SORTED.INX.~");
    w.copy("SORTED.INX.ORIGINAL", "SORTED.INX");
    w.removeStartingWith("sorted.sqlite");
    w.copy("big.sqlite", "sorted.sqlite");
  };

  std::vector<Job> all;
  const auto reading = [&](const std::string& name, const std::vector<std::string>& args,
                           const std::vector<std::string>& sqliteArgs) {
    const std::vector<std::string> run = with(program, args);
    all.push_back({name, run, floorWriting(bytesWritten(w, run), bigFiles), with(sqlite, sqliteArgs), {}, false});
  };
  const std::string bigSqlite = w.path("big.sqlite");
  reading("export CSV", {"--export", big}, {"-csv", "-header", bigSqlite, "SELECT * FROM t"});
  reading("export JSON", {"--export=json", big}, {"-json", bigSqlite, "SELECT * FROM t"});
  // A selection beside the plain export: the records whose field 2 holds an "e", any case.
  reading("export, --where", {"--export", big, "--where=" + fieldName(2) + "~*e"},
          {"-csv", "-header", bigSqlite, "SELECT * FROM t WHERE \"" + fieldName(2) + "\" LIKE '%e%'"});

  const std::vector<std::string> importRun = with(program, {"--import", w.path("NEW"), w.path("big.csv")});
  emptyNew();
  measuredRun(importRun);
  all.push_back({"import", importRun,
                 floorReplacing({{w.path("FLOOR.DTA"), w.size("NEW.DTA")}, {w.path("FLOOR.INX"), w.size("NEW.INX")}},
                                with(databaseFiles(w, "NEW"), {w.path("big.csv")})),
                 with(sqlite, {w.path("new.sqlite"), ".import --csv --skip 1 " + w.path("big.csv") + " t"}), emptyNew,
                 true});

  // sqlite3 sorting the table by the two columns, all of it in CSV as the export writes it: the
  // job the sort's figure against sqlite3 was first taken with (about 27 ms on this machine, as
  // against 9 ms for an index on the two columns). The index, which is what sqlite3 keeps of an
  // order, is a second row beside the same program and floor.
  const std::vector<std::string> sortRun = with(program, {"--sort", w.path("SORTED"), fieldName(2), fieldName(3)});
  const std::vector<std::string> sortFloor =
      floorReplacing({{w.path("FLOOR.INX"), w.size("SORTED.INX")}}, databaseFiles(w, "SORTED"));
  const std::string sortColumns = "\"" + fieldName(2) + "\",\"" + fieldName(3) + "\"";
  all.push_back({"sort, two keys", sortRun, sortFloor,
                 with(sqlite, {"-csv", "-header", w.path("sorted.sqlite"), "SELECT * FROM t ORDER BY " + sortColumns}),
                 unsorted, true});
  all.push_back({"sort, two keys; sqlite3 CREATE INDEX", sortRun, sortFloor,
                 with(sqlite, {w.path("sorted.sqlite"), "CREATE INDEX s ON t(" + sortColumns + ")"}), unsorted, true});

  // The writers that change records in place, each on a fresh copy of the big database
  // (CHANGED) and of its table, beside the floor's crash-safe write of the files they leave.
  {
    std::ofstream update(w.path("update.csv"), std::ios::binary);
    update << "record," << fieldName(1) << "\r\n";
    for (int n = 1; n <= kRecords; ++n) update << n << ",changed\r\n";
  }
  // ALIKE: the big database with field 1 the same in every record, for the duplicates to find.
  const std::string sqliteUpdate = "UPDATE t SET \"" + fieldName(1) + "\" = 'changed'";
  for (const std::string& e : kExtensions) w.copy(kName + e, "ALIKE" + e);
  measuredRun(with(program, {"--import", "--update", w.path("ALIKE"), w.path("update.csv")}));
  w.removeStartingWith("ALIKE.INX.~");
  w.removeStartingWith("ALIKE.DTA.~");
  w.copy("big.sqlite", "alike.sqlite");
  measuredRun(with(sqlite, {w.path("alike.sqlite"), sqliteUpdate}));
  const auto freshFrom = [&w](const std::string& from, const std::string& fromSqlite) {
    return [&w, from, fromSqlite] {
      w.removeStartingWith("CHANGED.");
      for (const std::string& e : kExtensions) w.copy(from + e, "CHANGED" + e);
      w.removeStartingWith("changed.sqlite");
      w.copy(fromSqlite, "changed.sqlite");
    };
  };
  const std::function<void()> fresh = freshFrom(kName, "big.sqlite");
  std::vector<std::string> everyField;
  std::string sqliteFields;
  for (int i = 1; i <= kFields; ++i) {
    everyField.push_back("NEW " + fieldName(i).substr(6) + ":" + std::to_string(kFieldWidth) + "=" + fieldName(i));
    sqliteFields += (i > 1 ? "," : "") + ("\"" + fieldName(i) + "\" AS \"NEW " + fieldName(i).substr(6) + "\"");
  }
  const std::string changed = w.path("CHANGED"), changedSqlite = w.path("changed.sqlite");
  const auto writing = [&](const std::string& name, const std::vector<std::string>& args,
                           const std::vector<std::string>& sqliteArgs, const std::vector<std::string>& written,
                           const std::function<void()>& before) {
    const std::vector<std::string> run = with(program, args);
    before();
    measuredRun(run);
    std::vector<std::pair<std::string, long>> files;
    for (const std::string& e : written) files.push_back({w.path("FLOOR" + e), w.size("CHANGED" + e)});
    all.push_back({name, run, floorReplacing(files, databaseFiles(w, "CHANGED")), with(sqlite, sqliteArgs), before, true});
  };
  writing("delete, --where", {"--delete", changed, "--where=" + fieldName(2) + "~*e"},
          {changedSqlite, "DELETE FROM t WHERE \"" + fieldName(2) + "\" LIKE '%e%'"}, {".DTA", ".INX"}, fresh);
  writing("dedupe", {"--dedupe", changed, fieldName(1)},
          {changedSqlite, "DELETE FROM t WHERE rowid NOT IN (SELECT min(rowid) FROM t GROUP BY \"" + fieldName(1) + "\")"},
          {".DTA", ".INX"}, freshFrom("ALIKE", "alike.sqlite"));
  writing("import --update", {"--import", "--update", changed, w.path("update.csv")}, {changedSqlite, sqliteUpdate},
          {".DTA", ".INX"}, fresh);
  writing("restructure", with({"--restructure", changed}, everyField),
          {changedSqlite, "CREATE TABLE u AS SELECT " + sqliteFields + " FROM t", "DROP TABLE t"}, {".HDR", ".DTA", ".INX"},
          fresh);
  // The groups --duplicates lists: every record of ALIKE in one.
  reading("duplicates", {"--duplicates", w.path("ALIKE"), fieldName(1)},
          {"-csv", "-header", w.path("alike.sqlite"), "SELECT * FROM t WHERE \"" + fieldName(1) + "\" IN (SELECT \"" +
                                                           fieldName(1) + "\" FROM t GROUP BY 1 HAVING count(*) > 1)"});

  reading("check", {"--check", big}, {bigSqlite, "PRAGMA integrity_check"});
  reading("info", {"--info", big}, {bigSqlite, ".schema", "SELECT count(*) FROM t", "PRAGMA page_count"});
  return all;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kRounds = 15;
enum Contender { kProgram, kFloor, kSqlite, kContenders };

struct Figures {
  std::vector<double> seconds[kContenders], peaks[kContenders], overFloor, overSqlite;
};

void dataCommandsBesideFloor(benchmark::State& state) {
  const Workspace w;
  const std::vector<Job> all = jobs(w);
  std::vector<Figures> figures(all.size());
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (size_t j = 0; j < all.size(); ++j) {
        const Job& job = all[j];
        const std::vector<std::string>* argv[kContenders] = {&job.program, &job.floor, &job.sqlite};
        Measured m[kContenders];
        for (int k = 0; k < kContenders; ++k) {
          const int c = (round + k) % kContenders;
          if (job.before) job.before();
          m[c] = measuredRun(*argv[c]);
          if (m[c].status != 0) {
            state.SkipWithError((job.name + ": exit status " + std::to_string(m[c].status) + " from " + (*argv[c])[0]).c_str());
            return;
          }
        }
        Figures& f = figures[j];
        for (int c = 0; c < kContenders; ++c) {
          f.seconds[c].push_back(m[c].seconds);
          f.peaks[c].push_back(m[c].peakKilobytes);
        }
        f.overFloor.push_back(m[kProgram].seconds / m[kFloor].seconds);
        f.overSqlite.push_back(m[kProgram].seconds / m[kSqlite].seconds);
      }
    }
  }
  std::printf("\n%d interleaved rounds, medians; peak resident memory from wait4 (MB of 1024 kB)\n\n", kRounds);
  std::printf("| command | program | floor | floor ratio | sqlite3 | sqlite3 ratio | peak RSS | floor's | sqlite3's |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (size_t j = 0; j < all.size(); ++j) {
    const Figures& f = figures[j];
    std::printf("| %s | %.2f ms | %.2f ms | %.2fx%s | %.2f ms | %.2fx | %.2f MB | %.2f MB | %.2f MB |\n", all[j].name.c_str(),
                median(f.seconds[kProgram]) * 1e3, median(f.seconds[kFloor]) * 1e3, median(f.overFloor),
                all[j].crashSafeFloor ? " floor_sync" : "", median(f.seconds[kSqlite]) * 1e3, median(f.overSqlite),
                median(f.peaks[kProgram]) / 1024, median(f.peaks[kFloor]) / 1024, median(f.peaks[kSqlite]) / 1024);
    std::string key = all[j].name;
    std::replace_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == ',' || c == ';'; }, '_');
    state.counters[key + "_floor_ratio"] = median(f.overFloor);
    state.counters[key + "_sqlite3_ratio"] = median(f.overSqlite);
    state.counters[key + "_peak_rss_kB"] = median(f.peaks[kProgram]);
  }
  std::printf("\n");
  std::fflush(stdout);
}
BENCHMARK(dataCommandsBesideFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tablorix::bench
