/*
 * Loads a database and reads the line's KEY operands against its fields. The load comes first
 * because the names a key may use are known only from the loaded field table; a refusal from
 * either step is handed back, and then the keys in k are not set.
 */
#include "control/commands/key_operands.h"

#include "control/commands/command_load.h"
#include "rows/named_fields.h"
#include "rows/record_export.h"

namespace tablorix {

std::variant<std::vector<SortKey>, CommandOutcome> keyOperands(const CommandRun& r, std::span<const Text> names) {
  std::vector<SortKey> keys;
  // Operand 0 is the database name. With no operand after it the result is an empty list, not a
  // refusal.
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

std::optional<CommandOutcome> loadKeyed(const CommandRun& r, KeyedDatabase& k, bool readOnly) {
  if (auto refused = loadForCommand(r, k.db, readOnly)) return refused;
  auto given = keyOperands(r, exportedFieldNames(k.db.fields, r.cp));
  if (auto* refused = std::get_if<CommandOutcome>(&given)) return *refused;
  k.keys = std::move(std::get<std::vector<SortKey>>(given));
  // keyOperands does not look at this option, so it is set on every key afterwards.
  for (SortKey& key : k.keys) key.decimalComma = r.line.has(kDecimalCommaOption);
  return std::nullopt;
}

}  // namespace tablorix
