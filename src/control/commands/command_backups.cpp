/*
 * Applies the line's backup control to each backup in turn; one Failure does not stop the rest.
 */
#include "control/commands/command_backups.h"

#include "control/common_options.h"
#include "dbfiles/backup_control.h"

namespace tablorix {

void fileBackups(const CommandRun& r, std::initializer_list<std::string*> backups, std::vector<CommandMessage>& messages) {
  const BackupControl control = backupControlOf(r.line);
  for (std::string* backup : backups) {
    if (backup->empty()) continue;
    try {
      *backup = fileBackup(*backup, control, FileRole::Data, r.calls);
    } catch (const Failure& f) {
      // The throw came before the assignment, so *backup still holds its old name.
      messages.push_back({f.file, failureReason(f) + "; the backup stays as " + *backup});
    }
  }
}

// Called only for what it throws.
void checkBackupLine(const CommandLine& line) { (void)backupControlOf(line); }

}  // namespace tablorix
