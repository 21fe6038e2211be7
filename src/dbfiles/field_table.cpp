#include "dbfiles/field_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.h"
#include "dbfiles/checked_open.h"

namespace tablorix {

namespace {

// How the items of a header file are read:
// - items end at a line end or a comma; a line end is LF, with or without a CR before it;
// - blanks and tabs around an item are dropped;
// - an item that begins with a double quote runs to the next double quote (commas inside it
//   stay), and the rest of its line up to a comma is dropped;
// - an empty line is an empty item (an empty field name), but blank lines after the last item
//   are not items;
// - a character of code 26 ends the file, as DOS editors mark it;
// - at most kMaxItemLength characters of an item are kept, so that a damaged file cannot make
//   an item of any size.
constexpr size_t kMaxItemLength = 255;

struct HeaderReader {
  std::string path;
  FileHandle fd;
  FileCalls* calls = nullptr;
  std::array<char, 4096> buffer{};
  size_t next = 0;
  size_t filled = 0;
  bool ended = false;       // the end of the file or a code 26 was reached
  int emptyItemsAhead = 0;  // empty lines passed over while looking for the end
};

// The next character, or -1 at the end of the file.
int peekChar(HeaderReader& r) {
  if (r.ended) return -1;
  if (r.next == r.filled) {
    ssize_t n;
    do {
      n = r.calls->read(r.fd.get(), r.buffer.data(), r.buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) fail(errno, site::HeaderRead, r.path);
    r.next = 0;
    r.filled = static_cast<size_t>(n);
    if (n == 0) r.ended = true;
  }
  if (!r.ended && r.buffer[r.next] == kEndOfFileMark) r.ended = true;
  return r.ended ? -1 : static_cast<unsigned char>(r.buffer[r.next]);
}

void skipChar(HeaderReader& r) { ++r.next; }

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// Whether only blanks and line ends remain. The empty lines it passes over on the way to
// another item are still items, handed out by readItem.
bool atEnd(HeaderReader& r) {
  if (r.emptyItemsAhead > 0) return false;
  int lines = 0;
  for (int c = peekChar(r); c == '\n' || isBlank(c); c = peekChar(r)) {
    if (c == '\n') ++lines;
    skipChar(r);
  }
  if (peekChar(r) < 0) return true;
  r.emptyItemsAhead = lines;
  return false;
}

void keep(Text& item, int c) {
  if (item.size() < kMaxItemLength) item += static_cast<char>(c);
}

Text readItem(HeaderReader& r) {
  if (r.emptyItemsAhead > 0) {
    --r.emptyItemsAhead;
    return {};
  }
  int c = peekChar(r);
  while (isBlank(c)) {
    skipChar(r);
    c = peekChar(r);
  }
  Text item;
  if (c == '"') {
    skipChar(r);
    for (c = peekChar(r); c >= 0 && c != '"' && c != '\n'; c = peekChar(r)) {
      keep(item, c);
      skipChar(r);
    }
    for (; c >= 0 && c != ',' && c != '\n'; c = peekChar(r)) skipChar(r);
  } else {
    for (; c >= 0 && c != ',' && c != '\n'; c = peekChar(r)) {
      keep(item, c);
      skipChar(r);
    }
    while (!item.empty() && isBlank(static_cast<unsigned char>(item.back()))) item.pop_back();
  }
  if (c >= 0) skipChar(r);  // the comma or the line end
  return item;
}

int widthOf(const HeaderReader& r, const Text& item) {
  const double width = roundedNumericValue(item);
  if (!(width >= -32768 && width <= 32767)) fail(failure_code::OutOfRange, site::HeaderWidthRange, r.path);
  return static_cast<int>(width);
}

// Pairs of items up to the end of the file; a 23rd pair is counted but not stored.
void readFieldList(FieldTable& t, HeaderReader& r) {
  while (!atEnd(r)) {
    const Text name = readItem(r);
    if (atEnd(r)) fail(failure_code::ItemMissing, site::HeaderWidthMissing, r.path);
    const Text widthItem = readItem(r);
    if (++t.count > kMaxFields) return;
    FieldDef& f = t.fields[static_cast<size_t>(t.count)];
    f.width = widthOf(r, widthItem);
    f.start = t.recordLength;
    t.recordLength += f.width;
    f.lastColumn = f.width + 13;
    f.label = leftJustify(name, kLabelLength);
  }
}

}  // namespace

FieldTable readFieldTable(const std::string& path, FileCalls& calls) {
  HeaderReader r;
  r.path = path;
  r.calls = &calls;
  r.fd = openCheckedFile(path, O_RDONLY, site::HeaderOpen, calls).fd;
  if (!r.fd.isOpen()) fail(ENOENT, site::HeaderOpen, path);
  FieldTable t;
  readFieldList(t, r);
  return t;
}

bool hasAcceptedFieldCount(const FieldTable& t) { return t.count >= 1 && t.count <= kMaxFields; }

std::string allowedFieldCounts() { return "1 to " + std::to_string(kMaxFields); }
std::string allowedFieldWidths() { return "0 to " + std::to_string(kMaxFieldWidth); }

std::string fieldCountRefused(const std::string& count) {
  return count + " fields; " + allowedFieldCounts() + " allowed";
}

std::string fieldWidthRefused(int width) {
  return "width " + std::to_string(width) + "; " + allowedFieldWidths() + " allowed";
}

std::optional<BadWidth> firstBadWidth(const FieldTable& t) {
  for (int i = 1; i <= t.count && i <= kMaxFields; ++i) {
    const int width = fieldAt(t, i).width;
    if (width < 0 || width > kMaxFieldWidth) return BadWidth{i, width};
  }
  return std::nullopt;
}

}  // namespace tablorix
