/*
 * Puts into words why a new database's fields were refused. The result gives field numbers counted
 * from 1, which must lie within the given list, as they index it less one.
 */
#include "control/commands/new_fields.h"

#include "dbfiles/field_table.h"

namespace tablorix {

// A field's name as a message names it: field 3 ("CITY").
std::string fieldShown(const std::vector<GivenField>& given, int n) {
  return "field " + std::to_string(n) + " (\"" + given[static_cast<size_t>(n - 1)].name + "\")";
}

// Gives an empty string for a refusal that is not about a field, which leaves the wording to the
// caller.
std::string fieldRefused(const CreateResult& result, const std::vector<GivenField>& given) {
  switch (result.refusal) {
    case CreateRefusal::FieldWidth:
      return fieldShown(given, result.field) + ": " + fieldWidthRefused(given[static_cast<size_t>(result.field - 1)].width);
    case CreateRefusal::FieldName:
      return fieldShown(given, result.field) + ": a name has at most 12 characters, no blank at either end, and no "
                                               "comma, double quote or control character";
    case CreateRefusal::EmptyName:
      // Only the number is shown here, since fieldShown would add a pair of quotes with no name to
      // read.
      return "field " + std::to_string(result.field) + ": no name";
    case CreateRefusal::SameName:
      return fieldShown(given, result.field) + ": the name of " + fieldShown(given, result.sameAs) +
             ", which an import could not tell from it";
    default:
      break;
  }
  return {};
}


}  // namespace tablorix
