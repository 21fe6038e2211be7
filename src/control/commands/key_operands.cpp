#include "control/commands/key_operands.h"

#include "rows/named_fields.h"

namespace tablorix {

std::variant<std::vector<SortKey>, CommandOutcome> keyOperands(const CommandRun& r, std::span<const Text> names) {
  std::vector<SortKey> keys;
  for (size_t i = 1; i < r.line.operands.size(); ++i) {
    const std::string& given = r.line.operands[i];
    const std::optional<SortKey> key = sortKeyNamed(names, given);
    if (!key)
      return refusal(r.name, "\"" + given + "\" is no key: a KEY is the name of a field (" + fieldNamesList(names) +
                                 "), with :num or :date, :desc, or both after it");
    keys.push_back(*key);
  }
  return keys;
}

}  // namespace tablorix
