#include "console/prompts.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
unsigned char askKey(Program&, std::optional<Text>, bool) { notBuilt("x"); }
void pauseForKey(Program&) { notBuilt("x"); }
void showHelp(Program&) { notBuilt("x"); }

}  // namespace tablorix
