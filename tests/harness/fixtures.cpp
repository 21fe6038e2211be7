/*
 * Builds database files for tests and changes the surroundings a test runs in. writeDatabase joins
 * the small builders into matching header, index and data files. The guard types change
 * permissions, user, limits or mounts in their constructors and undo that in their destructors, so
 * they must be destroyed in reverse order of creation. Most set-up failures abort the test
 * program; SmallDisk instead records why it could not mount.
 */
#include "harness/fixtures.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tablorix::testing {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "tablorix-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so path can be set only afterwards.
  if (!mkdtemp(templ.data())) std::abort();
  path = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away the directory's own permission bits; without them remove_all could
  // not list or empty it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path, ec);
}

std::string headerFile(const std::vector<FieldSpec>& fields, const std::string& lineEnd) {
  std::string out;
  for (const auto& f : fields) out += f.name + lineEnd + std::to_string(f.width) + lineEnd;
  return out;
}

namespace {

std::string justified(const std::string& v, int width) {
  std::string r = v.substr(0, static_cast<size_t>(width));
  r.resize(static_cast<size_t>(width), ' ');
  return r;
}

}  // namespace

std::string dataRecord(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += justified(i < values.size() ? values[i] : "", fields[i].width);
  return out + " ";
}

// A field narrower than two characters gives only what its data record can hold, padded with a
// blank: "XY" in a field of width 1 becomes "X ".
std::string keyPart(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    v = v.substr(0, static_cast<size_t>(std::min(2, fields[i].width)));
    out += justified(v, 2);
  }
  return out;
}

std::string decimalNumber(int n) {
  char buf[16];
  // The remainder keeps the entry at four digits: 12345 is written as "2345".
  std::snprintf(buf, sizeof buf, "%04d", n % 10000);
  return buf;
}

std::string binaryNumber(int n) {
  // The braces build a string of exactly two characters, so a zero byte is kept: 1 gives bytes 1
  // and 0, 258 gives 2 and 1.
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}

std::string endMarker(int entryLength) {
  std::string marker = "\\";
  marker.resize(static_cast<size_t>(std::max(1, entryLength)), ' ');
  return marker;
}

void writeDatabase(const std::string& directory, const DatabaseSpec& db) {
  const std::string base = directory + "/" + db.name;
  std::ofstream(base + ".HDR", std::ios::binary) << headerFile(db.fields);
  std::string index, data;
  const int count = static_cast<int>(db.fields.size());
  const int entryLength = 2 * count + (db.layout == IndexLayout::Decimal ? 4 : 2);
  int n = 0;
  for (const auto& r : db.records) {
    // Numbers start at 1 and count deleted records too, so an entry's number stays the position of
    // its data record.
    ++n;
    std::string record = dataRecord(db.fields, r.values);
    std::string entry = keyPart(db.fields, r.values);
    entry += db.layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n);
    // Deletion keeps both lengths: the data record becomes all slashes, while the entry loses only
    // its first character and keeps its number.
    if (r.deleted) {
      record = std::string(record.size(), '/');
      entry[0] = '/';
    }
    index += entry;
    data += record;
  }
  index += endMarker(entryLength) + db.afterEndMarker;
  std::ofstream(base + ".INX", std::ios::binary) << index;
  std::ofstream(base + ".DTA", std::ios::binary) << data;
}

ObeyFilePermissions::ObeyFilePermissions() {
  if (geteuid() != 0) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) std::abort();
  for (int i = 0; i < 2; ++i) {
    saved[3 * i] = data[i].effective;
    saved[3 * i + 1] = data[i].permitted;
    saved[3 * i + 2] = data[i].inheritable;
  }
  // Only the effective set is cut; the capabilities stay permitted, which lets the destructor
  // raise them again.
  data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
  if (syscall(SYS_capset, &header, data) != 0) std::abort();
  changed = true;
}

ObeyFilePermissions::~ObeyFilePermissions() {
  // For a user other than root nothing was saved, and restoring would write empty sets.
  if (!changed) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  for (int i = 0; i < 2; ++i) data[i] = {saved[3 * i], saved[3 * i + 1], saved[3 * i + 2]};
  if (syscall(SYS_capset, &header, data) != 0) std::abort();
}

EffectiveUser::EffectiveUser(unsigned uid) {
  // The group goes first, since changing it needs the privilege that seteuid gives up.
  if (setegid(uid) != 0 || seteuid(uid) != 0) std::abort();
}

EffectiveUser::~EffectiveUser() {
  if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
}

FileSizeLimit::FileSizeLimit(long bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
  savedSoftLimit = static_cast<long>(limit.rlim_cur);
  // Only the soft limit is lowered: with the hard limit untouched, the destructor may raise it
  // again without privilege.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  // Must come before the limit is set, as the default action of SIGXFSZ ends the process.
  savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(savedSoftLimit);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, savedHandler);
}

SmallDisk::SmallDisk(std::filesystem::path at, long bytes) : path(std::move(at)) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tablorix-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted = true;
    return;
  }
  why = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) + "): mounting needs root";
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while a file on the disk is still open.
  if (mounted) ::umount2(path.c_str(), MNT_DETACH);
}

long fillDisk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  long written = 0;
  const std::string block(4096, 'F');
  // Each size is written until it no longer fits, then halved, from 4096 down to 1, so that a gap
  // smaller than a block is filled as well.
  for (size_t chunk = block.size(); chunk > 0; chunk /= 2) {
    for (ssize_t n; (n = ::write(fd, block.data(), chunk)) > 0;) written += n;
  }
  ::close(fd);
  return written;
}

}  // namespace tablorix::testing
