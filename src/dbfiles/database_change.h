#pragma once
// The one way a database's files change: any combination of a new header, a new data file,
// records appended to the data file and new index entries, described in the database's journal
// before the first byte changes, with one commit point (change_record.h), finished or taken
// back by the next open (database_settle.h) when it is cut short.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/change_record.h"
#include "dbfiles/database.h"
#include "dbfiles/record_file.h"

namespace tablorix {

// What a change makes of the three files; whatever is not given stays as it is.
struct DatabaseChange {
  // The bytes are the caller's, which it keeps until the change is made.
  std::optional<std::string_view> header;  // NAME.HDR written anew; the old one kept as NAME.HDR.~N~
  // NAME.DTA written anew (the old one kept as NAME.DTA.~N~): these bytes, or for a change begun
  // (BegunChange) the blocks given to it, where they are an empty view.
  std::optional<std::string_view> data;
  std::string_view appended;               // whole records added after the data file's last one
  long appendAt = 0;           // the record number the first of them takes
  // For a change begun (BegunChange) whose records to add come a block at a time, where
  // `appended` is empty: the bytes they take in all.
  long appendedBytes = 0;
  // The index's entries up to and with its end marker, written in place from byte 0 on (the
  // file keeps its inode, owner, mode and links); with wholeIndex the file holds them alone,
  // else what stood after them stays.
  std::optional<std::string_view> index;
  bool wholeIndex = false;
  bool keepIndexBackup = false;  // the old index kept as NAME.INX.~N~, a copy
};

struct ChangeMade {
  std::string headerBackup, dataBackup, indexBackup;  // the backups made; empty where none was
  // Past the commit point, putting the change in place failed: it stands all the same, and the
  // next open finishes it. Told as a warning; the status is that of success.
  std::optional<Failure> afterCommit;
};

// Makes the change to the database loaded for writing (db.files named, its index file open
// for writing and locked alone; db.dataFile opened, or not, as the load left it: the change
// opens what it writes, and makes the data file when there is none). A failure before the
// commit point takes everything back and is thrown; what cannot be taken back then is left to
// the next open, which the journal tells what to undo. The room kept for the index's rewrite
// (index_room.h), where given, holds the journal of a change of the index alone.
ChangeMade commitChange(Database& db, const DatabaseChange& change, RecordFile* room = nullptr);

// A change made in steps, so that a new data file of megabytes need never be held whole: begun
// (the journal described, the backups and the new header made, NAME.DTA.NEW made empty, the
// data file opened, or made, for the records it adds), the new data file written, or the
// records added, a block at a time, then committed with the new index's entries. Until
// it is committed, a failure of any step, or the change let go, takes back everything it did
// (what cannot be taken back is left to the next open, which the journal tells what to undo).
// For a change of more than the index; the database as commitChange takes it.
class BegunChange {
 public:
  // Where the index's entries come from: commit's, or change.index's from the start (written
  // with the journal's description, so that one sync takes both; commit is then given them).
  enum class Entries { AtCommit, Given };
  // Unless they are given, change.index tells only whether and how the index is written.
  BegunChange(Database& db, const DatabaseChange& change, Entries entries = Entries::AtCommit);
  ~BegunChange();
  BegunChange(const BegunChange&) = delete;
  BegunChange& operator=(const BegunChange&) = delete;

  // Whole records of the new data file, after those written before.
  void writeData(std::string_view records);
  // Whole records added after the data file's last one, after those added before: all of them
  // (change.appendedBytes) before the commit.
  void appendRecords(std::string_view records);
  // The index's entries as DatabaseChange::index has them (none where the change has no index):
  // the rest written and synced, then the commit point; past it the change is finished.
  ChangeMade commit(std::string_view index);

 private:
  void takeBack() noexcept;

  Database& db_;
  DatabaseChange change_;
  ChangeRecord record_;
  Text described_;
  RecordFile journal_;
  RecordFile newData_;
  long written_ = 0;  // bytes of the new data file
  long appended_ = 0;  // records added to the data file
  bool entriesWritten_;  // the index's entries are in the journal already
  Text trailer_;         // the commit trailer, once made
  ChangeMade made_;
  bool open_ = true;  // neither committed nor taken back
};

// The editor's rewrite: entries 1..endPos written back when the table has changed, the records
// after the end marker as they are, through the room where one is kept. A failure after the
// commit point is thrown all the same: the next open finishes the rewrite.
void rewriteIndex(Database& db, RecordFile* room = nullptr);

}  // namespace tablorix
