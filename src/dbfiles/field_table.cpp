#include "dbfiles/field_table.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void loadFieldTable(Program&, const Text&) { notBuilt("loadFieldTable"); }

}  // namespace tablorix
