#include "control/database_selection.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void selectDatabaseName(Program&) { notBuilt("x"); }
void pauseAfterLoad(Program&) { notBuilt("x"); }

}  // namespace tablorix
