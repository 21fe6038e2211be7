#pragma once
// What the release before this one left beside a database when a run of it was cut short,
// settled within the one settle (database_settle.h) as that release settled it, in this
// release's terms where they fit:
// - its NAME.INX.JOURNAL (the new index's entries, then "\r\nTABLORIX JOURNAL LENGTH CHECKSUM\r\n"):
//   complete, the rewrite stands and is finished as a committed change of the index; else it goes.
// - NAME.DTA.INTENT, one line: an import with no complete journal is taken back as a change of
//   this release's is (never below the records the index names, a copy kept of what is cut);
//   the files a --create made are removed (plain files of the run's user, no longer than made).
// - NAME.INX.PACKED: a pack whose two files were complete, finished (NAME.DTA.NEW renamed in, the
//   packed index written into the index file). Without it NAME.INX.NEW and NAME.DTA.NEW are of a
//   repair or pack not complete: removed. (Its NAME.INX.~NEW~ and NAME.DTA.~NEW~, copies being
//   made, are this release's copies made for a backup too, which the settle removes.)
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbfiles/database_settle.h"

namespace tablorix {

// The entries of a complete journal of the earlier release; nothing for any other bytes.
std::optional<Text> earlierJournalEntries(std::string_view bytes);

// What an earlier run left, as found under the database's lock.
struct EarlierRun {
  RecordFile intent;                  // NAME.DTA.INTENT, locked; missing when there is none
  uid_t madeBy = 0;                   // the intent's owner: the run's user
  bool inUse = false;                 // a run of the earlier release still holds the intent
  bool create = false;                // the intent is a --create's
  std::optional<ChangeRecord> undo;   // what taking the run back does; nothing for an intent cut
                                      // short while it was written, before anything was done
  long indexLength = 0;               // create: what the index was made to hold
  bool packed = false;                // NAME.INX.PACKED stands
  std::vector<std::string> leftovers; // the files of a run not complete, to remove
};
// A file of the earlier release that another user left is refused (ForeignIntent, ForeignPack).
// Beside a journal of this release, the .NEW files are that journal's.
EarlierRun findEarlierRun(const DatabaseFileNames& files, const RecordFile& index, bool toSettle, bool journalOfThisRelease);

// What the one who only reads is told of it (Settlement::None: nothing was left).
PendingChange pendingEarlierRun(const DatabaseFileNames& files, const EarlierRun& run);

// Once the earlier journal is complete the run stands: its intent goes before the journal does.
void dropEarlierIntent(EarlierRun& run);

// Settles what is left after the journal is settled; each thing done said in said.
Settlement settleEarlierRun(const DatabaseFileNames& files, EarlierRun& run, RecordFile& index,
                            std::vector<std::string>& said);

}  // namespace tablorix
