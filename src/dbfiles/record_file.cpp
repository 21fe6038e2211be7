#include "dbfiles/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>


namespace tablorix {

FileSites sitesOf(FileRole role) {
  if (role == FileRole::Index)
    return {site::IndexOpen, site::IndexRead, site::IndexWrite, site::IndexRecordNumber, site::IndexSync};
  return {site::DataOpen, site::DataRead, site::DataWrite, site::DataRecordNumber, site::DataSync};
}

namespace {

// An interrupted sync is begun again; any other error ends in a failure.
void syncDescriptor(FileCalls& calls, int fd, FileRole role, const std::string& path) {
  while (calls.fdatasync(fd) != 0) {
    if (errno != EINTR) fail(errno, sitesOf(role).sync, path);
  }
}

off_t fileSize(const RecordFile& f) {
  struct stat st {};
  if (f.calls->fstat(f.fd.get(), &st) != 0) fail(errno, sitesOf(f.role).write, f.path);
  return st.st_size;
}

// A file of the role opened as openCheckedFile opens it; missing when there was none to open.
// The directory entry of a file created is synced unless it is scratch.
RecordFile openChecked(const std::string& path, int recordLength, FileRole role, int flags, FileCalls& calls,
                       bool scratch = false) {
  RecordFile f;
  f.recordLength = recordLength;
  f.path = path;
  f.role = role;
  f.calls = &calls;
  CheckedFile opened = openCheckedFile(path, flags, sitesOf(role).open, calls);
  f.missing = !opened.fd.isOpen();
  f.writable = (flags & O_ACCMODE) == O_RDWR && !f.missing;
  f.fd = std::move(opened.fd);
  f.identity = opened.identity;
  if (opened.created && !scratch) {
    try {
      syncDirectoryOf(calls, path, role);
    } catch (const Failure&) {
      calls.unlink(path.c_str());  // a file made by a call that failed is not left behind
      throw;
    }
  }
  return f;
}

}  // namespace

// With records of 128 bytes, record 3 begins at (3 - 1) * 128 = 256. A record number of 0 would
// otherwise give a negative offset.
long recordOffset(const RecordFile& f, long n) {
  if (n < 1) fail(failure_code::BadRecordNumber, sitesOf(f.role).recordNumber, f.path);
  return (n - 1) * f.recordLength;
}

void syncDirectoryOf(FileCalls& calls, const std::string& path, FileRole role) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const FileHandle fd(calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), calls);
  if (!fd.isOpen()) fail(errno, sitesOf(role).sync, directory);
  syncDescriptor(calls, fd.get(), role, directory);
}

RecordFile openRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls) {
  return openChecked(path, recordLength, role, O_RDWR | O_CREAT, calls);
}

RecordFile openExistingRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls) {
  return openChecked(path, recordLength, role, O_RDWR, calls);
}

RecordFile openRecordFileForReading(const std::string& path, int recordLength, FileRole role, FileCalls& calls) {
  return openChecked(path, recordLength, role, O_RDONLY, calls);
}

RecordFile createRecordFile(const std::string& path, int recordLength, FileRole role, FileCalls& calls) {
  return openChecked(path, recordLength, role, O_RDWR | O_CREAT | O_EXCL, calls);
}

RecordFile createScratchFile(const std::string& path, FileRole role, FileCalls& calls) {
  return openChecked(path, 1, role, O_RDWR | O_CREAT | O_EXCL, calls, true);
}

void readRecordsInto(const RecordFile& f, long first, std::span<char> out) {
  // Worked out before the test for a missing file, so that a record number below 1 fails there
  // too.
  const off_t offset = recordOffset(f, first);
  size_t done = 0;
  if (f.missing) {
    std::fill(out.begin(), out.end(), '\0');
    return;
  }
  while (done < out.size()) {
    const ssize_t r = f.calls->pread(f.fd.get(), out.data() + done, out.size() - done, offset + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail(errno, sitesOf(f.role).read, f.path);
    if (r == 0) break;  // the end of the file: the rest reads as code 0
    done += static_cast<size_t>(r);
  }
  // With 100-byte records in a file of 250 bytes, reading record 3 gets 50 bytes and fills the
  // other 50 with code 0.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), '\0');
}

Text readRecordsAt(const RecordFile& f, long first, long count) {
  Text out(static_cast<size_t>(std::max(0L, count * f.recordLength)), '\0');
  readRecordsInto(f, first, out);
  return out;
}

namespace {

// Where the run of end-of-file marks that ends the file begins: read back from the end a block
// at a time, as far as the marks go.
off_t endOfFileMarksFrom(const RecordFile& f, off_t size) {
  char block[512];
  off_t end = size;
  while (end > 0) {
    const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
    const std::span<char> bytes(block, static_cast<size_t>(end - from));
    ssize_t r;
    do {
      r = f.calls->pread(f.fd.get(), bytes.data(), bytes.size(), from);
    } while (r < 0 && errno == EINTR);
    if (r < 0) fail(errno, sitesOf(f.role).read, f.path);
    if (r != static_cast<ssize_t>(bytes.size())) return end;  // cut meanwhile: no marks are taken
    const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](char c) { return c != kEndOfFileMark; });
    end -= static_cast<off_t>(last - bytes.rbegin());
    if (last != bytes.rend()) break;
  }
  return end;
}

}  // namespace

long contentLength(const RecordFile& f) {
  if (f.missing) return 0;
  const off_t size = fileSize(f);
  if (f.recordLength <= 0 || size == 0) return static_cast<long>(size);
  const off_t marksFrom = endOfFileMarksFrom(f, size);
  // The record the first mark stands in is kept whole when it holds anything else.
  const off_t length = f.recordLength;
  return static_cast<long>(std::min(size, (marksFrom + length - 1) / length * length));
}

long endOfFileMarks(const RecordFile& f) { return f.missing ? 0 : static_cast<long>(fileSize(f)) - contentLength(f); }

Text readWholeFile(const RecordFile& f, long limit) {
  Text all(f.missing ? 0 : static_cast<size_t>(std::min(contentLength(f), limit)), '\0');
  readRecordsInto(f, 1, all);  // record 1 begins at byte 0 whatever the record length
  return all;
}

long wholeRecords(const RecordFile& f) {
  return f.missing || f.recordLength <= 0 ? 0 : contentLength(f) / f.recordLength;
}

long recordsHeld(const RecordFile& f) {
  return f.missing || f.recordLength <= 0 ? 0 : (contentLength(f) + f.recordLength - 1) / f.recordLength;
}

Text readRecordAt(const RecordFile& f, long n) { return readRecordsAt(f, n, 1); }

void writeRecordsAt(RecordFile& f, long first, std::string_view text) {
  const off_t offset = recordOffset(f, first);
  if (!f.writable) fail(EBADF, sitesOf(f.role).write, f.path);
  const off_t sizeBefore = fileSize(f);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t r =
        f.calls->pwrite(f.fd.get(), text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int error = r < 0 ? errno : EIO;
      // A write that stopped part-way past the old end (a full disk, a file-size limit) must
      // not leave a piece of a record behind: the file goes back to its old length.
      if (offset + static_cast<off_t>(text.size()) > sizeBefore) {
        [[maybe_unused]] const int ignored = f.calls->ftruncate(f.fd.get(), sizeBefore);  // the write's failure is reported
      }
      fail(error, sitesOf(f.role).write, f.path);
    }
    done += static_cast<size_t>(r);  // a short write goes on with the rest
  }
}

void writeRecordAt(RecordFile& f, long n, const Text& text) { writeRecordsAt(f, n, leftJustify(text, f.recordLength)); }

// Record 1 begins at byte 0 whatever the record length.
void writeFromStart(RecordFile& f, std::string_view bytes) { writeRecordsAt(f, 1, bytes); }

void setFileLength(RecordFile& f, long length) {
  if (!f.writable) fail(EBADF, sitesOf(f.role).write, f.path);
  if (f.calls->ftruncate(f.fd.get(), static_cast<off_t>(length)) != 0) fail(errno, sitesOf(f.role).write, f.path);
}

void startWriteBack(RecordFile& f, long offset, long count) {
  // The flag starts the writing without waiting for it, and the result is dropped, so
  // syncRecordFile is still needed.
  if (f.writable) f.calls->syncFileRange(f.fd.get(), static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
}

void syncRecordFile(RecordFile& f) { syncDescriptor(*f.calls, f.fd.get(), f.role, f.path); }

void closeRecordFile(RecordFile& f) {
  f.fd.close();
  // Cleared because isOpen counts a missing file as open.
  f.missing = false;
  f.writable = false;
}

bool isOpen(const RecordFile& f) { return f.fd.isOpen() || f.missing; }

}  // namespace tablorix
