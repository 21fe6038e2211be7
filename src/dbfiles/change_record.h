#pragma once
// NAME.INX.JOURNAL, the record of a change to a database's files. It describes, before any of
// the database's files changes, what happens to each of the three files and how to take it
// back; its commit trailer, written and synced last, is the change's one commit point. The next
// writer that opens the database finishes a committed change and takes back one that is not
// (database_settle.h).
//
//   TABLORIX CHANGE\r\n
//   header make LENGTH | header replace N\r\n       (each line only for a file that changes)
//   data append LENGTH APPENDED | data make APPENDED | data replace N\r\n
//   index entries N | index whole N | index make\r\n
//   described CHECKSUM\r\n
//   ENTRIES                                              (the new index, for bytes 0 on)
//   \r\nTABLORIX COMMIT LENGTH CHECKSUM\r\n             (LENGTH of ENTRIES; CHECKSUM of all before)
//
// N is the number of the numbered backup NAME.X.~N~ made of the file before the commit point
// (0: none). The checksums see that a record cut short never reads as whole.
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>

#include "common/text.h"

namespace tablorix {

struct ChangeRecord {
  enum class Header { Stays, Make, Replace };  // Make: created by the change; Replace: HDR.NEW renamed over it
  enum class Data { Stays, Append, Make, Replace };  // Append: grows from dataLength; Replace: DTA.NEW
  enum class Index { Stays, Entries, Whole, Make };  // the entries written from byte 0 on: over the
                                                     // start (Entries), as the whole file (Whole), or
                                                     // into a file the change created empty (Make)
  Header header = Header::Stays;
  Data data = Data::Stays;
  Index index = Index::Stays;
  long headerLength = 0;  // Make: what the header is made to hold
  long dataLength = 0;    // Append: the data file's length before the change
  long appendedLength = 0;  // Append, Make: the bytes the data file grows by
  long headerBackup = 0, dataBackup = 0, indexBackup = 0;  // the backups' numbers; 0: none
  Text entries;  // the new index, once committed
};

// The checksum the record gives of bytes (FNV-1a, 64 bits), going on from that of the bytes
// before them.
inline constexpr std::uint64_t kChecksumStart = 14695981039346656037ULL;
std::uint64_t changeChecksum(std::string_view bytes, std::uint64_t before = kChecksumStart);

// The name of the record beside the index file.
std::string changeRecordPath(const std::string& indexPath);

// The description: the record's text before its entries.
Text describedText(const ChangeRecord& r);
// What the record holds once committed: its description, the entries and the commit trailer.
Text committedText(const ChangeRecord& r);
// The commit trailer of the record of that description and those entries.
Text commitTrailer(std::string_view described, std::string_view entries);
// What the committed record of a change of the index alone takes, its entries of so many bytes:
// the room kept for the editor's rewrite (index_room.h).
long changeRecordLength(long entryBytes);

enum class JournalState {
  CutShort,   // cut short while its description was written: nothing else was done yet
  Described,  // the change may have begun, and has not reached its commit point
  Committed,  // the change stands; the entries are complete
};
struct ReadRecord {
  JournalState state = JournalState::CutShort;
  ChangeRecord record;
};
ReadRecord parseChangeRecord(const Text& bytes);

}  // namespace tablorix
