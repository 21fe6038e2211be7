#pragma once
// Rows of a JSON file as --export=json and =jsonl write them, for an import: an array of
// objects, or objects one after another (one a line). A string is taken as its text, a number
// and true or false as they are written, null as an empty value; an object or array as a value
// is refused, naming its key. The reader gives the rows as a CSV reader gives them: first a
// header row of every key met, in the order met, then each object's values in those columns
// (a key an object lacks as an empty value that views no text, data() null, which an update
// takes as a column the row lacks).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace tablorix {

// Whether the contents are JSON: the first character after blanks (and a byte order mark) is
// "[" or "{", which begins no header row of field names.
bool looksLikeJson(std::string_view contents);

class JsonRowReader {
 public:
  explicit JsonRowReader(std::string_view contents);

  // The header row, then the next object: false after the last, or at a fault.
  bool next();
  int line() const { return line_; }  // the 1-based line the object begins on
  std::span<const std::string_view> fields() const { return fields_; }
  // After next() has returned false: whether it stopped at a fault, where, and what it is.
  bool faulty() const { return !faultText_.empty(); }
  int faultLine() const { return faultLine_; }
  int faultColumn() const { return faultColumn_; }
  const std::string& faultText() const { return faultText_; }

 private:
  struct Row {
    int line = 0;
    std::vector<std::pair<std::size_t, Text>> values;  // column and value
  };
  void parse(std::string_view s);

  std::vector<Text> keys_;
  std::vector<Row> rows_;
  std::size_t next_ = 0;  // 0: the header row; then 1 + the row
  int line_ = 0;
  std::vector<std::string_view> fields_;
  std::string faultText_;
  int faultLine_ = 0;
  int faultColumn_ = 0;
};

}  // namespace tablorix
