#include "control/end_menu.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
EditorOutcome runEndMenu(Program&, MenuOpener) { notBuilt("x"); }

}  // namespace tablorix
