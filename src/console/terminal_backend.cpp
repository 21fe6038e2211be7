#include "console/terminal_backend.h"

#include <stdexcept>

namespace tablorix {

std::unique_ptr<ConsoleBackend> makeTerminalBackend() {
  throw std::logic_error("the terminal backend is not built yet");
}

}  // namespace tablorix
