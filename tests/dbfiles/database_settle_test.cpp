// What a change cut short leaves beside a database, as the next opener finds it: finished or
// taken back by one that may change the database, left alone (or refused) by one that only
// reads, refused where another user made it, left to a change still going on, and never taken
// back further than the index's records, nor without a copy of what it cuts.
#include "dbfiles/database_settle.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_descriptor.h"
#include "dbfiles/database_check.h"
#include "dbfiles/index_room.h"
#include "dbfiles/sales_index.h"
#include "dbfiles/step_crash.h"
#include "harness/power_cut_states.h"

namespace tablorix::testing {
namespace {

ChangeRecord appending(long oldLength) {
  ChangeRecord r;
  r.data = ChangeRecord::Data::Append;
  r.dataLength = oldLength;
  r.index = ChangeRecord::Index::Entries;
  return r;
}

// An import of two rows cut short before its commit: the rows in the data file, not in the index.
struct CutShortImport {
  FileDir d;
  std::string index, data, withRows;
  CutShortImport() {
    write(d, sales(3));
    index = d.read("SALES.INX");
    data = d.read("SALES.DTA");
    d.write("SALES.INX.JOURNAL", describedText(appending(static_cast<long>(data.size()))));
    withRows = data + dataRecord(kSalesFields, values(4)) + dataRecord(kSalesFields, values(5));
    d.write("SALES.DTA", withRows);
  }
};

TEST(Settle, AReaderReadsTheDatabaseAsItWasAndTheNextWriterTakesTheChangeBackKeepingACopy) {
  CutShortImport cut;
  LoadedDatabase reader;
  load(reader, cut.d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::None);
  EXPECT_EQ(reader.db.index.endPos, 4);
  EXPECT_EQ(reader.settled.pending.settlement, Settlement::TakenBack);
  EXPECT_EQ(dataLengthAsItWas(reader.settled.pending, static_cast<long>(cut.withRows.size())), static_cast<long>(cut.data.size()));
  closeRecordFile(reader.db.indexFile);
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.withRows);
  EXPECT_TRUE(cut.d.exists("SALES.INX.JOURNAL"));
  LoadedDatabase editor;
  load(editor, cut.d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.data);
  EXPECT_EQ(cut.d.read("SALES.INX"), cut.index);
  EXPECT_FALSE(cut.d.exists("SALES.INX.JOURNAL"));
  // What was cut is not lost, and the user is told.
  EXPECT_EQ(cut.d.read("SALES.DTA.~1~"), cut.withRows);
  ASSERT_EQ(editor.settled.said.size(), 1u);
  EXPECT_EQ(editor.settled.said[0],
            "a change cut short before its commit point was taken back; SALES.DTA cut back to its " +
                std::to_string(cut.data.size()) + " bytes (what it held is kept as SALES.DTA.~1~) (SALES.INX.JOURNAL)");
}

// A journal of the user's own that says more than the run did: the data file is never cut
// below the records the index names, nor removed while it names any.
TEST(Settle, NeverCutsTheDataFileBelowTheRecordsTheIndexNames) {
  ChangeRecord makingTheData;
  makingTheData.data = ChangeRecord::Data::Make;
  const struct {
    const char* what;
    ChangeRecord record;
  } cases[] = {{"an import from length 0", appending(0)}, {"an import making the data file", makingTheData}};
  for (const auto& c : cases) {
    FileDir d;
    write(d, sales(3));
    const std::string data = d.read("SALES.DTA"), index = d.read("SALES.INX");
    d.write("SALES.INX.JOURNAL", describedText(c.record));
    LoadedDatabase editor;
    load(editor, d.sales());
    EXPECT_EQ(editor.refusal, LoadRefusal::None) << c.what;
    EXPECT_EQ(d.read("SALES.DTA"), data) << c.what;
    EXPECT_EQ(d.read("SALES.INX"), index) << c.what;
    EXPECT_FALSE(d.exists("SALES.DTA.~1~")) << c.what;
    EXPECT_FALSE(d.exists("SALES.INX.JOURNAL")) << c.what;
    EXPECT_EQ(editor.settled.said.size(), 1u) << c.what;  // told all the same
    // And a record the index does not name is cut, with a copy kept.
    FileDir more;
    write(more, sales(3));
    more.write("SALES.DTA", data + dataRecord(kSalesFields, values(9)));
    more.write("SALES.INX.JOURNAL", describedText(c.record));
    LoadedDatabase next;
    load(next, more.sales());
    EXPECT_EQ(more.read("SALES.DTA"), data) << c.what;
    EXPECT_EQ(more.read("SALES.DTA.~1~"), data + dataRecord(kSalesFields, values(9))) << c.what;
  }
}

// The copy of what the settle cuts takes its backup's name only once it is whole: a kill at any
// call of the settle, or a power cut at any point of it, leaves no part of a copy under a
// backup's name, and the next open ends as the settle does when nothing stops it.
TEST(Settle, TheCopyOfWhatItCutsTakesTheBackupsNameOnlyOnceWhole) {
  CutShortImport cut;
  const DirectoryFiles left = DirectoryFiles::of(cut.d.dir.path);
  const auto openIn = [](const FileDir& d, FileCalls& calls) {
    LoadedDatabase l;
    load(l, d.sales(), OpenOptions{calls});
  };
  FileDir settled;
  left.writeInto(settled.dir.path);
  openIn(settled, systemFileCalls());
  const DirectoryFiles outcome = DirectoryFiles::of(settled.dir.path);
  ASSERT_EQ(outcome.names.at("SALES.DTA.~1~").bytes, cut.withRows);
  const auto expectNoPartialBackup = [&](const DirectoryFiles& f, const std::string& what) {
    for (const auto& [name, e] : f.names)
      if (name.starts_with("SALES.DTA.~") && name != "SALES.DTA.~NEW~") {
        EXPECT_EQ(e.bytes, cut.withRows) << what << ": " << name << " holds a part of a copy\n" << f.listing();
      }
  };
  const auto expectSettledAfterwards = [&](const DirectoryFiles& f, const std::string& what) {
    FileDir next;
    f.writeInto(next.dir.path);
    openIn(next, systemFileCalls());
    EXPECT_EQ(DirectoryFiles::of(next.dir.path), outcome) << what << ": another end than the settle's own";
  };
  int kills = 0;
  for (const bool afterTheCall : {false, true}) {
    for (int step = 1;; ++step) {
      const std::string what = std::string("killed ") + (afterTheCall ? "after" : "before") + " call " + std::to_string(step);
      FileDir h;
      left.writeInto(h.dir.path);
      StepCrash crash;
      crash.crashAt = step;
      crash.afterTheCall = afterTheCall;
      try {
        openIn(h, crash);
      } catch (const SimulatedCrash&) {
      }
      if (!crash.crashed) break;
      ++kills;
      const DirectoryFiles killed = DirectoryFiles::of(h.dir.path);
      expectNoPartialBackup(killed, what);
      expectSettledAfterwards(killed, what);
    }
  }
  EXPECT_GT(kills, 4);
  FileDir h;
  left.writeInto(h.dir.path);
  const Cuts c = cutsOf(h.dir.path, [&](FileCalls& calls) {
    openIn(h, calls);
    return 0;
  });
  for (const DirectoryFiles& state : c.states) {
    expectNoPartialBackup(state, "a power cut");
    expectSettledAfterwards(state, "a power cut leaving\n" + state.listing());
  }
}

// What a .SAVED copy cut short left under the name it is made under (beside a database file, or
// beside a file a change makes) is removed by a writer's open, which says so; a reader leaves it,
// and so does a writer while a run still writes it (an editor whose index was replaced holds
// another lock than this open's).
TEST(Settle, ASavedCopyCutShortIsRemovedByAWriterUnlessARunStillWritesIt) {
  FileDir d;
  write(d, sales(3));
  for (const char* left : {"SALES.INX.SAVED.~NEW~", "SALES.DTA.SAVED.~NEW~", "SALES.HDR.SAVED.~NEW~",
                           "SALES.DTA.NEW.SAVED.~NEW~", "SALES.INX.~NEW~.SAVED.~NEW~"})
    d.write(left, "a part");
  const auto said = [](const char* copy) { return std::string(copy) + ", a .SAVED copy cut short, removed"; };
  {
    const FileDescriptor running(open(d.path("SALES.DTA.SAVED.~NEW~").c_str(), O_RDONLY));
    ASSERT_EQ(flock(running.get(), LOCK_EX | LOCK_NB), 0);
    LoadedDatabase reader;
    load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
    EXPECT_EQ(reader.refusal, LoadRefusal::None);
    EXPECT_EQ(reader.settled.pending.settlement, Settlement::None);
    closeRecordFile(reader.db.indexFile);
    EXPECT_EQ(d.names().size(), 8u);
    LoadedDatabase editor;
    load(editor, d.sales());
    EXPECT_EQ(editor.refusal, LoadRefusal::None);
    closeRecordFile(editor.db.indexFile);
    EXPECT_EQ(editor.settled.said,
              (std::vector<std::string>{said("SALES.HDR.SAVED.~NEW~"), said("SALES.INX.SAVED.~NEW~"),
                                        said("SALES.INX.~NEW~.SAVED.~NEW~"), said("SALES.DTA.NEW.SAVED.~NEW~")}));
    EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.DTA.SAVED.~NEW~", "SALES.HDR", "SALES.INX"}));
  }
  LoadedDatabase next;
  load(next, d.sales());
  EXPECT_EQ(next.settled.said, std::vector<std::string>{said("SALES.DTA.SAVED.~NEW~")});
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SALES.DTA", "SALES.HDR", "SALES.INX"}));
}

TEST(Settle, AReaderIsRefusedAHalfMadeDatabaseThatTheEditorRemoves) {
  FileDir d;
  write(d, sales(0));
  d.write("SALES.INX", "");  // made, its end marker not yet written
  ChangeRecord creating;
  creating.header = ChangeRecord::Header::Make;
  creating.headerLength = 100;
  creating.data = ChangeRecord::Data::Make;
  creating.index = ChangeRecord::Index::Make;
  d.write("SALES.INX.JOURNAL", describedText(creating));
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedCreate);
  closeRecordFile(reader.db.indexFile);
  EXPECT_TRUE(d.exists("SALES.HDR"));
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::CreateUndone);
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.INX.JOURNAL"}) EXPECT_FALSE(d.exists(f)) << f;
}

TEST(Settle, ACommittedChangeIsFinishedAndAReaderIsRefusedItUntilThen) {
  FileDir d;
  write(d, sales(3));
  std::string entries = d.read("SALES.INX");
  entries[8] = '/';  // record 2 deleted
  d.write("SALES.INX.JOURNAL", committedJournal(entries));
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedRewrite);
  closeRecordFile(reader.db.indexFile);
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_EQ(d.read("SALES.INX"), entries);
  EXPECT_FALSE(d.exists("SALES.INX.JOURNAL"));
  EXPECT_EQ(editor.settled.said, std::vector<std::string>{
                                     "a change cut short after its commit point was finished (SALES.INX.JOURNAL)"});
}

// A change that still goes on holds its journal: no one settles it, and --check tells it is in use.
TEST(Settle, AJournalAChangeStillHoldsIsLeftToIt) {
  CutShortImport cut;
  const FileDescriptor running(open(cut.d.path("SALES.INX.JOURNAL").c_str(), O_RDONLY));
  ASSERT_EQ(flock(running.get(), LOCK_EX | LOCK_NB), 0);
  LoadedDatabase editor;
  load(editor, cut.d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::InUse);
  closeRecordFile(editor.db.indexFile);
  EXPECT_TRUE(checkDatabase(cut.d.sales(), defaultCodePage(), systemFileCalls()).inUse);
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.withRows);
  EXPECT_TRUE(cut.d.exists("SALES.INX.JOURNAL"));
}

// A journal, or a room, that another user put beside the database could have its data cut
// short: the journal is refused before anything is written, the room is not taken for one's own
// and its owner is told.
TEST(Settle, WhatAnotherUserLeftIsRefusedOrLeftAlone) {
  SKIP_UNLESS_ROOT();
  {
    CutShortImport cut;
    chown(cut.d.path("SALES.INX.JOURNAL").c_str(), 1000, 1000);
    LoadedDatabase editor;
    EXPECT_EQ(failureOf([&] { load(editor, cut.d.sales()); }), failedAt(failure_code::ForeignJournal, site::IndexOpen));
    EXPECT_EQ(cut.d.read("SALES.DTA"), cut.withRows);
  }
  FileDir d;
  write(d, sales(3));
  d.write("SALES.INX.ROOM", "");
  chown(d.path("SALES.INX.ROOM").c_str(), 1000, 1000);
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_TRUE(d.exists("SALES.INX.ROOM"));
  RecordFile room;
  EXPECT_FALSE(reserveIndexRoom(room, editor.db.indexFile, editor.db.index));
  EXPECT_EQ(roomNameTakenBy(editor.db.indexFile, room), std::optional<uid_t>(1000));
}

TEST(Settle, TheRoomAnEditorLeftWithNothingWrittenIsRemovedByTheNextOpener) {
  FileDir d;
  write(d, sales(3));
  {
    LoadedDatabase stopped;
    load(stopped, d.sales());
    RecordFile room;
    ASSERT_TRUE(reserveIndexRoom(room, stopped.db.indexFile, stopped.db.index));
    EXPECT_EQ(roomNameTakenBy(stopped.db.indexFile, room), std::nullopt);
  }  // the program stopped without leaving the database
  EXPECT_TRUE(d.exists("SALES.INX.ROOM"));
  // A reader tells it as pending; the next writer finds nothing the session wrote to take in.
  const CheckReport check = checkDatabase(d.sales(), defaultCodePage(), systemFileCalls());
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(check.findings[0].file, d.path("SALES.INX.ROOM"));
  EXPECT_EQ(check.findings[0].text, "an editing session was cut short before it rewrote the index; the next editor or "
                                    "command that changes the database takes into the index the records it wrote");
  LoadedDatabase next;
  load(next, d.sales());
  EXPECT_FALSE(d.exists("SALES.INX.ROOM"));
}

}  // namespace
}  // namespace tablorix::testing
