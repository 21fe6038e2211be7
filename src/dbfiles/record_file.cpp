#include "dbfiles/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"

namespace tablorix {

// A record number below 1 and a failing sync report these sites of the file.
static int recordNumberSite(const RecordFile& f) {
  return f.site == site::IndexOpen ? site::IndexRecordNumber : site::DataRecordNumber;
}
static int syncSite(const RecordFile& f) { return f.site == site::IndexOpen ? site::IndexSync : site::DataSync; }

static off_t offsetOf(const RecordFile& f, long n) {
  if (n < 1) fail(failure_code::BadRecordNumber, recordNumberSite(f));
  return static_cast<off_t>(n - 1) * f.recordLength;
}

// One sync system call, or the failure a test planned for it.
static void syncCall(RecordFile& f, int fd) {
  FaultPlan* plan = f.faults;
  if (plan != nullptr && ++plan->syncs == plan->sync) fail(plan->error, syncSite(f));
  while (fdatasync(fd) != 0) {
    if (errno != EINTR) fail(errno, syncSite(f));
  }
}

// A file just created is only as durable as the directory entry that names it.
static void syncDirectoryOf(RecordFile& f, const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(errno, syncSite(f));
  try {
    syncCall(f, fd);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

void openRecordFile(RecordFile& f, const std::string& path, int recordLength, int site) {
  closeRecordFile(f);
  f.recordLength = recordLength;
  f.path = path;
  f.site = site;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);  // created meanwhile
  }
  if (fd < 0) fail(errno, site);
  f.fd = fd;
  if (created) syncDirectoryOf(f, path);
}

Text readRecordsAt(RecordFile& f, long first, long count) {
  const off_t offset = offsetOf(f, first);
  Text out(static_cast<size_t>(std::max(0L, count * f.recordLength)), '\0');
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t r = pread(f.fd, out.data() + done, out.size() - done, offset + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail(errno, f.site + 1);
    if (r == 0) break;  // the end of the file: the rest stays code 0
    done += static_cast<size_t>(r);
  }
  return out;
}

Text readRecordAt(RecordFile& f, long n) { return readRecordsAt(f, n, 1); }

// One write system call, or the misbehaviour a test planned for it.
static ssize_t writeCall(RecordFile& f, const char* data, size_t size, off_t offset) {
  FaultPlan* plan = f.faults;
  if (plan == nullptr || ++plan->writes != plan->write) return pwrite(f.fd, data, size, offset);
  const size_t part = std::min(size, static_cast<size_t>(plan->writtenBytes));
  const ssize_t written = part > 0 ? pwrite(f.fd, data, part, offset) : 0;
  if (plan->outcome == FaultPlan::Outcome::Crash) throw SimulatedCrash{};
  if (plan->outcome == FaultPlan::Outcome::ShortCount) return written;
  errno = plan->error;
  return -1;
}

static off_t fileSize(const RecordFile& f) {
  struct stat st {};
  if (fstat(f.fd, &st) != 0) fail(errno, f.site + 2);
  return st.st_size;
}

void writeRecordsAt(RecordFile& f, long first, const Text& text) {
  const off_t offset = offsetOf(f, first);
  const off_t sizeBefore = fileSize(f);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t r = writeCall(f, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int error = r < 0 ? errno : EIO;
      // A write that stopped part-way past the old end (a full disk, a file-size limit) must
      // not leave a piece of a record behind: the file goes back to its old length.
      if (offset + static_cast<off_t>(text.size()) > sizeBefore) {
        [[maybe_unused]] const int ignored = ftruncate(f.fd, sizeBefore);  // the write's failure is reported
      }
      fail(error, f.site + 2);
    }
    done += static_cast<size_t>(r);  // a short write goes on with the rest
  }
}

void writeRecordAt(RecordFile& f, long n, const Text& text) { writeRecordsAt(f, n, leftJustify(text, f.recordLength)); }

void syncRecordFile(RecordFile& f) { syncCall(f, f.fd); }

void closeRecordFile(RecordFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

bool isOpen(const RecordFile& f) { return f.fd >= 0; }

}  // namespace tablorix
