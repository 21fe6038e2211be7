#pragma once
// Byte-exact database files built from the file formats, and the directories they live in.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbfiles/index_table.h"

namespace tablorix::testing {

// A directory of its own, removed with its files at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

struct FieldSpec {
  std::string name;
  int width;
};

// Header lines, CRLF-ended: name, width, name, width, ...
std::string headerFile(const std::vector<FieldSpec>& fields, const std::string& lineEnd = "\r\n");

// A data record: each value left-justified to its field's width, then one trailing blank.
std::string dataRecord(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values);

// The key part of an index entry for these values: two characters per field.
std::string keyPart(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values);
// Number parts: four zero-padded digits, or two bytes low byte first.
std::string decimalNumber(int n);
std::string binaryNumber(int n);
// An end marker entry of the given length: "\" then blanks.
std::string endMarker(int entryLength);

// The fields of SALES, the database most tests use: LASTNAME 20 and CITY 15, records of 36
// characters and Decimal entries of 8.
inline const std::vector<FieldSpec> kSalesFields = {{"LASTNAME", 20}, {"CITY", 15}};

struct RecordSpec {
  std::vector<std::string> values;
  bool deleted = false;  // entry and data record both marked deleted
};

// Writes NAME.HDR, NAME.INX and NAME.DTA for the records, entry n naming data record n.
struct DatabaseSpec {
  std::string name = "SALES";
  std::vector<FieldSpec> fields;
  std::vector<RecordSpec> records;
  IndexLayout layout = IndexLayout::Decimal;
  std::string afterEndMarker{};  // bytes of the index file after the end marker
};
void writeDatabase(const std::string& directory, const DatabaseSpec& db);

// While one lives, the permission bits of files apply to this thread even when the tests run
// as root: the capabilities that override them are set aside, and given back at the end.
struct ObeyFilePermissions {
  ObeyFilePermissions();
  ~ObeyFilePermissions();
  ObeyFilePermissions(const ObeyFilePermissions&) = delete;
  ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;
  unsigned saved[6] = {};  // the thread's capability sets before
  bool changed = false;
};

// While one lives, the process runs as another user, with that user's id as its effective user
// and group id and no capabilities in effect, as that user's own program would; root again at
// the end.
struct EffectiveUser {
  explicit EffectiveUser(unsigned uid);
  ~EffectiveUser();
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
};

// While one lives, a test that hangs (reading a FIFO or a device for ever, as the program once
// did) is ended after 30 seconds by SIGALRM instead of holding up the suite.
struct HangGuard {
  HangGuard() { alarm(30); }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// While one lives, files cannot grow past the given size: a write past it fails with EFBIG,
// SIGXFSZ being ignored. The old limit and signal action come back at the end.
struct FileSizeLimit {
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  long savedSoftLimit = 0;
  void (*savedHandler)(int) = nullptr;
};

// While one lives, a file system of its own of so many bytes (a tmpfs) stands at path, for a
// disk that fills for real; unmounted at the end. Mounting needs root and a kernel that allows
// it: where it cannot be had, `mounted` is false and `why` says why.
struct SmallDisk {
  SmallDisk(std::filesystem::path at, long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  std::filesystem::path path;
  bool mounted = false;
  std::string why;
};
// Writes the file until no byte more fits on its disk; the bytes written.
long fillDisk(const std::filesystem::path& file);

}  // namespace tablorix::testing
