#include "records/adding.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
EditorOutcome addRecords(Program&) { notBuilt("x"); }

}  // namespace tablorix
