// What a run cut short leaves beside a database, as the next opener finds it: settled by one
// that may change the database, left alone (or refused) by one that only reads, refused where
// another user made it, and left to a run still going on.
#include "dbfiles/cut_short_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbfiles/database_check.h"
#include "dbfiles/index_room.h"
#include "dbfiles/intent_file.h"
#include "dbfiles/sales_index.h"

namespace tablorix::testing {
namespace {

// An import of two rows cut short before its commit: the rows in the data file, not in the index.
struct CutShortImport {
  FileDir d;
  std::string index, data;
  CutShortImport() {
    write(d, sales(3));
    index = d.read("SALES.INX");
    data = d.read("SALES.DTA");
    RecordFile intent = writeIntent(d.path("SALES.DTA"), Intent{Intent::Run::Import, static_cast<long>(data.size())},
                                    d.path("SALES.DTA"), systemFileCalls());
    d.write("SALES.DTA", data + dataRecord(kSalesFields, values(4)) + dataRecord(kSalesFields, values(5)));
  }
};

TEST(CutShortRun, AReaderLeavesAnImportCutShortAloneAndReadsTheIndexAsItWas) {
  CutShortImport cut;
  const std::string withRows = cut.d.read("SALES.DTA");
  LoadedDatabase reader;
  load(reader, cut.d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::None);
  EXPECT_EQ(reader.db.index.endPos, 4);
  closeRecordFile(reader.db.indexFile);
  EXPECT_EQ(cut.d.read("SALES.DTA"), withRows);
  EXPECT_TRUE(cut.d.exists("SALES.DTA.INTENT"));
  LoadedDatabase editor;
  load(editor, cut.d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::None);
  EXPECT_EQ(cut.d.read("SALES.DTA"), cut.data);
  EXPECT_EQ(cut.d.read("SALES.INX"), cut.index);
  EXPECT_FALSE(cut.d.exists("SALES.DTA.INTENT"));
}

TEST(CutShortRun, AReaderIsRefusedAHalfMadeDatabaseThatTheEditorRemoves) {
  FileDir d;
  write(d, sales(0));
  {
    RecordFile intent = writeIntent(d.path("SALES.DTA"), Intent{Intent::Run::Create, -1, 100, 100}, {}, systemFileCalls());
  }
  LoadedDatabase reader;
  load(reader, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  EXPECT_EQ(reader.refusal, LoadRefusal::UnfinishedCreate);
  closeRecordFile(reader.db.indexFile);
  EXPECT_TRUE(d.exists("SALES.HDR"));
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::CreateUndone);
  for (const char* f : {"SALES.HDR", "SALES.INX", "SALES.DTA", "SALES.DTA.INTENT"}) EXPECT_FALSE(d.exists(f)) << f;
}

// A run that still goes on holds its intent: no one undoes it, and --check tells it is in use.
TEST(CutShortRun, AnIntentARunStillHoldsIsLeftToIt) {
  FileDir d;
  write(d, sales(3));
  const std::string data = d.read("SALES.DTA");
  RecordFile running = writeIntent(d.path("SALES.DTA"), Intent{Intent::Run::Import, 0}, d.path("SALES.DTA"), systemFileCalls());
  LoadedDatabase editor;
  load(editor, d.sales());
  EXPECT_EQ(editor.refusal, LoadRefusal::InUse);
  closeRecordFile(editor.db.indexFile);
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).inUse);
  EXPECT_EQ(d.read("SALES.DTA"), data);
  EXPECT_TRUE(d.exists("SALES.DTA.INTENT"));
}

// An intent, or a room, that another user put beside the database could have its data cut
// short: the intent is refused before anything is written, the room is not taken for one's own.
TEST(CutShortRun, WhatAnotherUserLeftIsRefusedOrLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to another user";
  {
    CutShortImport cut;
    const std::string withRows = cut.d.read("SALES.DTA");
    chown(cut.d.path("SALES.DTA.INTENT").c_str(), 1000, 1000);
    LoadedDatabase editor;
    EXPECT_EQ(failureOf([&] { load(editor, cut.d.sales()); }), failedAt(failure_code::ForeignIntent, site::DataOpen));
    EXPECT_EQ(cut.d.read("SALES.DTA"), withRows);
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
}

TEST(CutShortRun, TheRoomAnEditorLeftIsRemovedByTheNextOpener) {
  FileDir d;
  write(d, sales(3));
  {
    LoadedDatabase stopped;
    load(stopped, d.sales());
    RecordFile room;
    ASSERT_TRUE(reserveIndexRoom(room, stopped.db.indexFile, stopped.db.index));
  }  // the program stopped without leaving the database
  EXPECT_TRUE(d.exists("SALES.INX.ROOM"));
  EXPECT_TRUE(checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings.empty());
  LoadedDatabase next;
  load(next, d.sales());
  EXPECT_FALSE(d.exists("SALES.INX.ROOM"));
}

}  // namespace
}  // namespace tablorix::testing
