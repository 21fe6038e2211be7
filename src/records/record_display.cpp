#include "records/record_display.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void showCurrentRecord(Program&) { notBuilt("x"); }
void writeBackRecord(Program&) { notBuilt("x"); }

}  // namespace tablorix
