#include "records/find.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void runFind(Program&) { notBuilt("x"); }
void runFindNext(Program&) { notBuilt("x"); }

}  // namespace tablorix
