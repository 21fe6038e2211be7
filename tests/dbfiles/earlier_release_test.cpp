// What the earlier release left beside a database when a run of it was cut short, each file
// made byte by byte in that release's format, settled by the next writer as that release did
// (files and messages), told as pending to a reader, and settled to the same end whichever
// call of the settle a kill stops.
#include "dbfiles/earlier_release.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <regex>

#include "dbfiles/database_check.h"
#include "dbfiles/sales_index.h"
#include "dbfiles/step_crash.h"
#include "harness/power_cut_states.h"

namespace tablorix::testing {
namespace {

// The earlier journal: the entries, then their length and FNV-1a checksum.
std::string earlierJournal(const std::string& entries) {
  // The xor comes before the multiply, which is what makes this FNV-1a and not FNV-1. The cast to
  // unsigned char matters for bytes of 0x80 and up: where char is signed they would be
  // sign-extended and flip the upper bits of h too.
  std::uint64_t h = 14695981039346656037ULL;
  for (const char c : entries) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  // The trailer takes 48 characters and the terminating null while the length fits its ten digits;
  // a 20-digit length would make it 58, still within the 64.
  char trailer[64];
  std::snprintf(trailer, sizeof trailer, "\r\nTABLORIX JOURNAL %010zu %016" PRIx64 "\r\n", entries.size(), h);
  return entries + trailer;
}

// Takes the data file's length before the import, the length a settle cuts it back to. It is
// padded to ten digits, so the line is 35 bytes long for lengths of up to ten digits.
std::string importIntent(size_t oldLength) {
  char line[64];
  std::snprintf(line, sizeof line, "TABLORIX INTENT import %010zu\r\n", oldLength);
  return line;
}

// Takes the lengths of the header and the index the --create made, by which the settle tells a
// file still as it was made from one that has since grown.
std::string createIntent(size_t header, size_t index) {
  char line[64];
  std::snprintf(line, sizeof line, "TABLORIX INTENT create %010zu %010zu\r\n", header, index);
  return line;
}

using Files = std::map<std::string, std::string>;

// Names are read along with bytes, so comparing two of these maps also catches a file left over or
// one missing.
Files filesOf(const FileDir& d) {
  Files all;
  for (const std::string& n : d.names()) all[n] = d.read(n);
  return all;
}

// Writes over files of the same name but removes none, so the directory must be a fresh one if it
// is to hold exactly these files.
void lay(const FileDir& d, const Files& files) {
  for (const auto& [name, bytes] : files) d.write(name, bytes);
}

// SALES of n records, as files.
Files salesFiles(int n) {
  // The database is written anew at each call, so a case can change the map it gets without
  // touching another's.
  FileDir d;
  write(d, sales(n));
  return filesOf(d);
}

// One leftover state and its expected outcome. left and settled are functions, so each run builds
// its own files; said is compared whole, in order, and an empty one means the settle must say
// nothing. The defaults stand for a database that opens without refusal and with nothing pending.
struct Case {
  const char* what;
  std::function<Files()> left;     // the database with what the earlier release left
  std::function<Files()> settled;  // the directory once settled
  std::vector<std::string> said;
  LoadRefusal writer = LoadRefusal::None;
  LoadRefusal reader = LoadRefusal::None;
  Settlement pending = Settlement::None;
};

// Both ends are included: rows(4, 5) is two records. Appended to the three-record data file they
// must give the bytes of salesFiles(5), since the import past its commit point is expected to end
// as that database.
std::string rows(int from, int to) {
  std::string r;
  for (int n = from; n <= to; ++n) r += dataRecord(kSalesFields, values(n));
  return r;
}

// An index of three records with the second marked deleted. Entries are eight bytes long here, so
// offset 8 is the first byte of the second one, and '/' there marks the deletion.
std::string deletedSecond() {
  std::string entries = salesFiles(3)["SALES.INX"];
  entries[8] = '/';
  return entries;
}

// The length of the three-record data file as the messages print it, taken from a real one so that
// the expected texts follow the record layout.
const std::string three = std::to_string(salesFiles(3)["SALES.DTA"].size());

// The order is part of the contract: other tests pick cases by position, 2 for the import cut
// short before its journal, 9 for the pack whose files were complete, 12 for the one whose files
// were not. A new case belongs at the end, or those numbers must change with it.
std::vector<Case> cases() {
  return {
      {"a complete journal of the editor's index rewrite",
       [] {
         Files f = salesFiles(3);
         // The index itself is still the old one; the new one exists in the journal alone.
         // Finishing must put the entries in place without the trailer and remove the journal.
         f["SALES.INX.JOURNAL"] = earlierJournal(deletedSecond());
         return f;
       },
       [] {
         Files f = salesFiles(3);
         f["SALES.INX"] = deletedSecond();
         return f;
       },
       {"a change cut short after its commit point was finished (SALES.INX.JOURNAL)"},
       LoadRefusal::None, LoadRefusal::UnfinishedRewrite, Settlement::Finished},
      {"a journal cut short while it was written",
       [] {
         Files f = salesFiles(3);
         const std::string j = earlierJournal(deletedSecond());
         // The three bytes dropped are the last digit of the checksum and the line end. Such a
         // journal never reached the commit point, so it goes without a message and the index
         // stays as it was.
         f["SALES.INX.JOURNAL"] = j.substr(0, j.size() - 3);
         return f;
       },
       [] { return salesFiles(3); }, {}, LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      {"an import cut short before its journal",
       [] {
         Files f = salesFiles(3);
         // The length must be taken before the rows are added on the next line; taken after, the
         // intent would name the grown file and there would be nothing to cut back.
         f["SALES.DTA.INTENT"] = importIntent(f["SALES.DTA"].size());
         f["SALES.DTA"] += rows(4, 5);
         return f;
       },
       [] {
         Files f = salesFiles(3);
         // The backup holds the whole grown file, five records, while SALES.DTA goes back to
         // three: rows taken out of the database are still kept beside it.
         f["SALES.DTA.~1~"] = f["SALES.DTA"] + rows(4, 5);
         return f;
       },
       {"a change cut short before its commit point was taken back; SALES.DTA cut back to its " + three +
        " bytes (what it held is kept as SALES.DTA.~1~) (SALES.DTA.INTENT)"},
       LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      {"an import cut short while its journal was written",
       [] {
         Files f = salesFiles(3);
         f["SALES.DTA.INTENT"] = importIntent(f["SALES.DTA"].size());
         f["SALES.DTA"] += rows(4, 5);
         const std::string j = earlierJournal(salesFiles(5)["SALES.INX"]);
         // Only the final line feed is missing and the checksum is whole, yet the journal must
         // count as incomplete. The outcome is therefore that of the import with no journal at
         // all.
         f["SALES.INX.JOURNAL"] = j.substr(0, j.size() - 1);
         return f;
       },
       [] {
         Files f = salesFiles(3);
         f["SALES.DTA.~1~"] = f["SALES.DTA"] + rows(4, 5);
         return f;
       },
       {"a change cut short before its commit point was taken back; SALES.DTA cut back to its " + three +
        " bytes (what it held is kept as SALES.DTA.~1~) (SALES.DTA.INTENT)"},
       LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      {"an import past its commit point: its journal complete",
       [] {
         Files f = salesFiles(3);
         f["SALES.DTA.INTENT"] = importIntent(f["SALES.DTA"].size());
         f["SALES.DTA"] += rows(4, 5);
         // The intent still lies beside it, but a complete journal decides: the rows stay, the
         // index takes them in, and the intent goes without a message of its own.
         f["SALES.INX.JOURNAL"] = earlierJournal(salesFiles(5)["SALES.INX"]);
         return f;
       },
       [] { return salesFiles(5); },
       {"a change cut short after its commit point was finished (SALES.INX.JOURNAL)"},
       LoadRefusal::None, LoadRefusal::UnfinishedRewrite, Settlement::Finished},
      {"an import cut short that was making the data file",
       [] {
         Files f = salesFiles(0);
         // This form of the intent has no length, as there was no data file before the import.
         // Taking it back therefore means removing SALES.DTA, not cutting it, with the two rows
         // kept in the backup.
         f["SALES.DTA.INTENT"] = "TABLORIX INTENT import, making the data file\r\n";
         f["SALES.DTA"] = rows(1, 2);
         return f;
       },
       [] {
         Files f = salesFiles(0);
         f.erase("SALES.DTA");
         f["SALES.DTA.~1~"] = rows(1, 2);
         return f;
       },
       {"a change cut short before its commit point was taken back; SALES.DTA, which it had made, removed (what it "
        "held is kept as SALES.DTA.~1~) (SALES.DTA.INTENT)"},
       LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      {"an import's intent cut short while it was written: nothing was done",
       [] {
         Files f = salesFiles(3);
         // Twenty bytes leave "TABLORIX INTENT impo", with neither the full word nor the length.
         // The intent is written before the data file is touched, so the database is expected back
         // unchanged and without a message.
         f["SALES.DTA.INTENT"] = importIntent(f["SALES.DTA"].size()).substr(0, 20);
         return f;
       },
       [] { return salesFiles(3); }, {}, LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      {"a --create cut short",
       [] {
         Files f = salesFiles(0);
         f["SALES.DTA"] = "";
         // Both lengths match the files, so header, index and the empty data file are all removed.
         // No database is left to open, which is why the writer expects a refusal here although
         // the settle succeeded.
         f["SALES.DTA.INTENT"] = createIntent(f["SALES.HDR"].size(), f["SALES.INX"].size());
         return f;
       },
       [] { return Files{}; },
       {"a --create cut short was taken back: the files it made are removed (SALES.DTA.INTENT)"},
       LoadRefusal::CreateUndone, LoadRefusal::UnfinishedCreate, Settlement::Created},
      {"a --create cut short whose header holds more than it made: that file stays",
       [] {
         Files f = salesFiles(0);
         f["SALES.DTA"] = "";
         // The recorded length is one byte short of the header on disk, so the header counts as
         // grown since and stays; the index matches its length and goes with the empty data file.
         f["SALES.DTA.INTENT"] = createIntent(f["SALES.HDR"].size() - 1, f["SALES.INX"].size());
         return f;
       },
       [] { return Files{{"SALES.HDR", salesFiles(0)["SALES.HDR"]}}; },
       {"a --create cut short was taken back: the files it made are removed (SALES.DTA.INTENT)"},
       LoadRefusal::CreateUndone, LoadRefusal::UnfinishedCreate, Settlement::Created},
      {"a pack whose files were complete",
       [] {
         Files f = salesFiles(3);
         // The pack had already made its backups, so finishing must keep these two as they are and
         // add no ~2~ beside them.
         f["SALES.INX.~1~"] = f["SALES.INX"];
         f["SALES.DTA.~1~"] = f["SALES.DTA"];
         f["SALES.INX.PACKED"] = salesFiles(2)["SALES.INX"];
         f["SALES.DTA.NEW"] = salesFiles(2)["SALES.DTA"];
         return f;
       },
       [] {
         Files f = salesFiles(2);
         f["SALES.INX.~1~"] = salesFiles(3)["SALES.INX"];
         f["SALES.DTA.~1~"] = salesFiles(3)["SALES.DTA"];
         return f;
       },
       {"a change cut short after its commit point was finished (SALES.INX.PACKED)"},
       LoadRefusal::None, LoadRefusal::UnfinishedRewrite, Settlement::Finished},
      {"a pack stopped once its data file was in place",
       [] {
         Files f = salesFiles(3);
         // The new data file has already taken its place, so no SALES.DTA.NEW is left and just the
         // index remains to be moved.
         f["SALES.DTA"] = salesFiles(2)["SALES.DTA"];
         f["SALES.INX.PACKED"] = salesFiles(2)["SALES.INX"];
         return f;
       },
       [] { return salesFiles(2); },
       {"a change cut short after its commit point was finished (SALES.INX.PACKED)"},
       LoadRefusal::None, LoadRefusal::UnfinishedRewrite, Settlement::Finished},
      {"a pack whose data file is gone",
       [] {
         Files f = salesFiles(3);
         // This differs from the case before in SALES.DTA alone: it still has three records, and
         // the packed index for two must not be put over it. The index is set aside under a backup
         // name instead.
         f["SALES.INX.PACKED"] = salesFiles(2)["SALES.INX"];
         return f;
       },
       [] {
         Files f = salesFiles(3);
         f["SALES.INX.PACKED.~1~"] = salesFiles(2)["SALES.INX"];
         return f;
       },
       {"a pack cut short was not finished, as the data file it was made for is gone: its index is kept as "
        "SALES.INX.PACKED.~1~ (SALES.INX.PACKED)"},
       LoadRefusal::None, LoadRefusal::UnfinishedRewrite, Settlement::Finished},
      {"a pack or repair whose files were not complete, and a copy being made",
       [] {
         Files f = salesFiles(3);
         // This index is whole, but under the name .NEW and not .PACKED it is before the commit
         // point, so it is removed like the torn data file next to it.
         f["SALES.INX.NEW"] = salesFiles(2)["SALES.INX"];
         f["SALES.DTA.NEW"] = salesFiles(2)["SALES.DTA"].substr(0, 5);
         f["SALES.INX.~NEW~"] = f["SALES.INX"].substr(0, 7);
         return f;
       },
       [] { return salesFiles(3); },
       {"SALES.INX.~NEW~, a backup's copy cut short, removed",
        "SALES.INX.NEW, of a change cut short before its commit point, removed",
        "SALES.DTA.NEW, of a change cut short before its commit point, removed"},
       LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
      // A copy being made for a backup, of that release or of this one, alone: removed all the same.
      {"a copy being made, alone",
       [] {
         Files f = salesFiles(3);
         f["SALES.DTA.~NEW~"] = f["SALES.DTA"].substr(0, 5);
         return f;
       },
       [] { return salesFiles(3); }, {"SALES.DTA.~NEW~, a backup's copy cut short, removed"},
       LoadRefusal::None, LoadRefusal::None, Settlement::TakenBack},
  };
}

// The reader goes first on the same directory, since the writer's open changes the files the
// reader is to find.
TEST(EarlierRelease, TheNextWriterSettlesWhatItLeftAsItDidAndAReaderIsToldItIsPending) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FileDir d;
    const Files left = c.left();
    lay(d, left);
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(reader.refusal, c.reader);
    EXPECT_EQ(reader.settled.pending.settlement, c.pending);
    closeRecordFile(reader.db.indexFile);
    EXPECT_EQ(filesOf(d), left) << "a reader changes nothing";
    // Where a reader is let in, nothing in its refusal shows that a settle is due, so the check
    // has to report it.
    if (c.reader == LoadRefusal::None) {
      const CheckReport report = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
      EXPECT_FALSE(report.findings.empty()) << "--check tells what is pending";
    }
    LoadedDatabase writer;
    load(writer, d.sales());
    EXPECT_EQ(writer.refusal, c.writer);
    EXPECT_EQ(writer.settled.said, c.said);
    closeRecordFile(writer.db.indexFile);
    EXPECT_EQ(filesOf(d), c.settled());
  }
}

TEST(EarlierRelease, AReaderLeavesOutTheRowsOfAnImportCutShort) {
  FileDir d;
  lay(d, cases()[2].left());
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  const long size = static_cast<long>(d.read("SALES.DTA").size());
  // The file holds five records at this point, and the length worked out from the pending intent
  // must be that of the first three.
  EXPECT_EQ(dataLengthAsItWas(reader.settled.pending, size), static_cast<long>(salesFiles(3)["SALES.DTA"].size()));
}

TEST(EarlierRelease, CheckTellsWhatTheNextWriterDoes) {
  FileDir d;
  lay(d, cases()[2].left());
  const CheckReport report = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
  ASSERT_FALSE(report.findings.empty());
  EXPECT_EQ(report.findings[0].file, d.path("SALES.DTA.INTENT"));
  EXPECT_EQ(report.findings[0].text,
            "a change was cut short before its commit point, so the database is as it was; the next editor or command "
            "that changes the database takes it back, cutting SALES.DTA back to its " + three + " bytes");
}

// What another user left beside the database could have it cut or replaced: refused before
// anything is written, or, for a new file of a run not complete, left alone.
TEST(EarlierRelease, WhatAnotherUserLeftIsRefusedOrLeftAlone) {
  // Giving a file to another user, as the chown below does, takes root.
  SKIP_UNLESS_ROOT();
  const struct {
    const char* file;
    Files left;
    // Holds the expected failure code and site; empty where the open is to go ahead and leave the
    // file alone.
    std::optional<std::pair<int, FailureSite>> refused;
  } refusals[] = {
      {"SALES.DTA.INTENT", cases()[2].left(), failedAt(failure_code::ForeignIntent, site::DataOpen)},
      {"SALES.INX.PACKED", cases()[9].left(), failedAt(failure_code::ForeignPack, site::IndexOpen)},
      {"SALES.INX.NEW", cases()[12].left(), std::nullopt},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.file);
    FileDir d;
    lay(d, c.left);
    ASSERT_EQ(chown(d.path(c.file).c_str(), 1000, 1000), 0);
    LoadedDatabase writer;
    const auto failed = failureOf([&] { load(writer, d.sales()); });
    closeRecordFile(writer.db.indexFile);
    if (c.refused) {
      EXPECT_EQ(failed, *c.refused);
      EXPECT_EQ(filesOf(d), c.left);
    } else {
      EXPECT_EQ(failed.first, 0);
      // Only the file given away is compared here, as the open may settle the others of that case.
      EXPECT_EQ(d.read(c.file), c.left.at(c.file));
    }
  }
}

// The numbered backups set apart from the rest: a kill may leave the copy of one cut short
// (a part of the file it copies, which adds nothing to it) and the next settle a whole one
// under the next number (and a kill after a whole copy, another whole one), so that what
// counts is what the whole ones hold.
struct Backups {
  Files rest;
  std::set<std::string> whole;  // what they hold: a copy made twice holds it once
};
// Splits files into numbered backups and the rest. A backup already in left counts as rest, so the
// ones a pack made before it was cut short must survive byte for byte.
Backups apart(const Files& files, const Files& left) {
  static const std::regex numbered(R"((.*)\.~[0-9]+~)");
  Backups b;
  for (const auto& [name, bytes] : files) {
    std::smatch m;
    if (!std::regex_match(name, m, numbered) || left.count(name)) {
      b.rest[name] = bytes;
      continue;
    }
    const auto of = left.find(m[1].str());
    // A part is strictly shorter than the file it was copied from and equal to its beginning. With
    // five records in left's SALES.DTA, a SALES.DTA.~1~ of the first two is passed over, as is an
    // empty one; one of all five is counted.
    const bool part = of != left.end() && bytes.size() < of->second.size() && of->second.starts_with(bytes);
    if (!part) b.whole.insert(bytes);
  }
  return b;
}

// The next open settles what is in d to what the case settles to.
void expectSettled(const FileDir& d, const Case& c, const Files& left) {
  {
    // The refusal is not compared, as it depends on how far the cut-short settle came: a --create
    // may be undone by this open or have been undone before it.
    LoadedDatabase next;
    try {
      load(next, d.sales());
    } catch (const Failure& f) {
      // Only where the settle left no database to open.
      EXPECT_FALSE(c.settled().count("SALES.HDR")) << "the next open failed: " << f.code << " " << f.file;
    }
    closeRecordFile(next.db.indexFile);
  }
  // Both sides are split against the same left, so a backup that was there from the start lands in
  // rest on both.
  const Backups want = apart(c.settled(), left), now = apart(filesOf(d), left);
  EXPECT_EQ(now.rest, want.rest);
  EXPECT_EQ(now.whole, want.whole);
}

// Steps the crash through the settle one call at a time, each on a freshly laid directory, until a
// run gets to its end without reaching the crash. That last run is checked too, then ends the
// loop. Killing before and after a call covers both its not having happened and its having taken
// effect.
TEST(EarlierRelease, AKillAtAnyCallOfTheSettleEndsInTheSameSettledDatabase) {
  for (const Case& c : cases()) {
    for (const bool afterTheCall : {false, true}) {
      int steps = 0;
      for (int step = 1;; ++step) {
        SCOPED_TRACE(std::string(c.what) + ", killed " + (afterTheCall ? "after" : "before") + " call " +
                     std::to_string(step));
        FileDir d;
        const Files left = c.left();
        lay(d, left);
        StepCrash crash;
        crash.crashAt = step;
        crash.afterTheCall = afterTheCall;
        bool crashed = false;
        {
          LoadedDatabase killed;
          try {
            // Just the simulated crash is caught; another exception leaves the test and fails it.
            load(killed, d.sales(), OpenOptions{crash});
          } catch (const SimulatedCrash&) {
            crashed = true;
          }
        }
        expectSettled(d, c, left);
        if (!crashed) break;
        ++steps;
      }
      // Without this, a settle that made no calls through crash would end the loop at step 1 and
      // pass with no kill tried.
      EXPECT_GT(steps, 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// A power cut at any point of the settle: each file as of its last sync, or with its writes
// kept or one torn, the names as of the directory's last sync or with one change lost.
TEST(EarlierRelease, APowerCutAtAnyPointOfTheSettleEndsInTheSameSettledDatabase) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FileDir d;
    const Files left = c.left();
    lay(d, left);
    // The settle runs through the calls handed to it, from which cutsOf works out the directories
    // a power cut could leave; the loop below opens each of them.
    const Cuts cuts = cutsOf(d.dir.path, [&](FileCalls& calls) {
      LoadedDatabase settling;
      load(settling, d.sales(), OpenOptions{calls});
      closeRecordFile(settling.db.indexFile);
      return 0;
    });
    // Guards against passing on a settle that was hardly recorded, where there would be few or no
    // states to try.
    EXPECT_GT(cuts.points, 2);
    for (const DirectoryFiles& state : cuts.states) {
      SCOPED_TRACE("a power cut leaving\n" + state.listing());
      FileDir cut;
      state.writeInto(cut.dir.path);
      // left is what was laid before the settle, not the state after the cut, so that a torn
      // backup can still be matched with the file it was copied from.
      expectSettled(cut, c, left);
    }
  }
}

}  // namespace
}  // namespace tablorix::testing
