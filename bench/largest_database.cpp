/*
 * Builds the benchmarks' data by arithmetic on record and field numbers, so that repeated runs see
 * the same values, and plays scripted keys against it. The constructor writes the files once; each
 * run resets the wait times that the two timing functions read, so those are called after it.
 */
#include "largest_database.h"

#include <cstdio>

#include "harness/fixtures.h"

namespace tablorix::bench {

static const char* const kWords[] = {"north", "harbour", "street", "lane", "avenue", "mill", "green",
                                     "station", "market", "bridge", "orchard", "park", "hill", "road"};

// Words chosen by record and field, filling the field but for a few characters.
static std::string fieldText(int record, int field) {
  std::string text;
  unsigned state = static_cast<unsigned>(record * 7919 + field * 104729);
  // The longest words take 8 characters with their space, so at a width of 60 the last is added at
  // 51 or fewer and the text ends at 52 to 59.
  while (text.size() + 8 < kFieldWidth) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  return text;
}

void writeLargestDatabase(const std::string& directory) {
  testing::DatabaseSpec db;
  db.name = kName;
  for (int i = 1; i <= kFields; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "FIELD %02d", i);
    db.fields.push_back({label, kFieldWidth});
  }
  for (int n = 1; n <= kRecords; ++n) {
    testing::RecordSpec r;
    r.values.push_back("ab" + std::to_string(n % 10) + fieldText(n, 1));
    for (int i = 2; i <= kFields; ++i) r.values.push_back(fieldText(n, i));
    db.records.push_back(r);
  }
  testing::writeDatabase(directory, db);
}

HeadlessRun::HeadlessRun() {
  // The pointer ties the harness to this object's own console, so a HeadlessRun must not be
  // copied.
  h.program.console.backend = &console;
  writeLargestDatabase(h.dir.path.string());
}

void HeadlessRun::run(const std::vector<std::string>& script) {
  console.waits.clear();
  console.keys.clear();
  for (const Key& k : keysFromScript(script)) console.keys.push_back(k);
  // Taken after the script is parsed, so that parsing is not counted.
  started = std::chrono::steady_clock::now();
  h.run({kName}, {});
}

double HeadlessRun::secondsToFirstWait() const {
  return std::chrono::duration<double>(console.waits.at(0) - started).count();
}

double HeadlessRun::secondsBetweenWaits(size_t i, size_t j) const {
  return std::chrono::duration<double>(console.waits.at(j) - console.waits.at(i)).count();
}

}  // namespace tablorix::bench
