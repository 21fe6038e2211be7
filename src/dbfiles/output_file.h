#pragma once
// A command's results written to a file (-o FILE) that takes FILE's place only once whole: they
// go into FILE.~NEW~ beside it, made as the program makes every new file (exclusively, with
// FILE's mode, owner and group where FILE stands), and are synced and renamed over FILE when
// the command is done. A reader of FILE finds the old file or the whole new one, never a part;
// a command that fails or is refused leaves FILE as it was and removes the new file again, and
// what a run cut short left under the new name is removed by the next run that writes FILE.
#include <string>
#include <string_view>

#include "common/text_output.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/record_file.h"

namespace tablorix {

class OutputFile final : public TextOutput {
 public:
  // Makes the new file beside path. A failure names the file it concerns: FILE where something
  // other than a regular file stands there (a directory, a device, a symbolic link) or its
  // directory is missing, not one, or not writable; FILE.~NEW~ where another run is making it
  // (EBUSY) or it cannot be made otherwise.
  OutputFile(std::string path, FileCalls& calls);
  // Unless put in place: the new file removed, FILE as it was.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text) override;
  // Syncs all that was written and renames it over FILE, the directory's entry synced.
  void putInPlace();

 private:
  void flush();

  std::string path_;
  std::string making_;
  RecordFile file_;
  std::string pending_;  // written and not yet handed to the file
  long written_ = 0;     // the bytes the file holds
  bool placed_ = false;
};

// The name beside FILE that the results are made under.
std::string outputBeingMade(const std::string& path);

}  // namespace tablorix
