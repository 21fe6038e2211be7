#include "control/commands/where_option.h"

#include "control/common_options.h"
#include "rows/record_export.h"

namespace tablorix {

std::variant<Selection, CommandOutcome> selectionOf(const CommandRun& r, const FieldTable& fields) {
  auto made = Selection::of(exportedFieldNames(fields, r.cp), r.cp, r.line.values(kWhereOption));
  if (auto* fault = std::get_if<SelectionFault>(&made))
    return CommandOutcome{command_status::Usage, {{"", fault->text}}};
  return std::move(std::get<Selection>(made));
}

}  // namespace tablorix
