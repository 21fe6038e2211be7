#include "records/navigation.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void advanceToLive(Program&) { notBuilt("x"); }
void stepBackTwo(Program&) { notBuilt("x"); }
void positionAtLast(Program&) { notBuilt("x"); }
void positionAtFirst(Program&, bool) { notBuilt("x"); }
void previousRecord(Program&) { notBuilt("x"); }
void returnFromHelp(Program&) { notBuilt("x"); }
void finishNavigation(Program&) { notBuilt("x"); }

}  // namespace tablorix
