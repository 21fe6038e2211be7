#include "editor/key_dispatch.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void setUpKeyTable(Program&) { notBuilt("setUpKeyTable"); }
std::optional<EditorOutcome> dispatchExtendedKey(Program&, std::uint8_t) { notBuilt("dispatchExtendedKey"); }

}  // namespace tablorix
