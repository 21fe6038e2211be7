#pragma once
// The fields of a database to be made (--create) or laid out anew (--restructure) as the
// command line or a file gives them, and why the database would refuse one of them.
#include <string>
#include <vector>

#include "dbfiles/database_create.h"

namespace tablorix {

// A field as given, in UTF-8.
struct GivenField {
  std::string name;
  int width = 0;
};

// A field as a message names it: field 3 ("CITY").
std::string fieldShown(const std::vector<GivenField>& given, int n);

// Why the database refuses one of the fields (a width, a name, a name twice); empty for a
// refusal of another kind.
std::string fieldRefused(const CreateResult& result, const std::vector<GivenField>& given);

}  // namespace tablorix
