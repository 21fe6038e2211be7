// Fuzz target: the JSON rows reader on arbitrary bytes. It reads rows or stops at a fault placed
// inside the text, with a message of printable text. Rows read are a header of distinct keys and
// rows of as many values; written again as JSON Lines (as the export writes objects) they read
// back the same.
#include <set>

#include "common/utf8.h"
#include "fuzz_support.h"
#include "rows/json.h"
#include "rows/json_rows.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

struct Read {
  std::vector<std::vector<Text>> rows;
  bool faulty = false;
};

Read readAll(std::string_view json) {
  JsonRowReader reader(json);
  Read r;
  while (reader.next()) r.rows.emplace_back(reader.fields().begin(), reader.fields().end());
  r.faulty = reader.faulty();
  if (r.faulty) {
    require(reader.faultLine() >= 1 && reader.faultColumn() >= 1, "a fault has a place");
    require(!reader.faultText().empty() && printableText(reader.faultText()) == reader.faultText(),
            "a fault says why in printable text");
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const Read r = readAll(json);
  require(!r.rows.empty(), "the header row comes first, even at a fault");
  const std::vector<Text>& keys = r.rows[0];
  require(std::set<Text>(keys.begin(), keys.end()).size() == keys.size(), "each key is one column");
  for (const auto& row : r.rows) require(row.size() == keys.size(), "a value for every column");
  if (r.faulty || keys.empty()) return 0;
  Text again;
  for (size_t i = 1; i < r.rows.size(); ++i) {
    appendJsonObject(again, keys, r.rows[i]);
    again += "\n";
  }
  const Read back = readAll(again);
  require(!back.faulty, "what the export writes reads back");
  // Every object written has every key, so the keys come back in the same order.
  require(back.rows == r.rows || r.rows.size() == 1, "the rows read back the same");
  return 0;
}
