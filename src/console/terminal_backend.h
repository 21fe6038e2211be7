#pragma once
#include <memory>

#include "console/backend.h"

namespace tablorix {

// The real terminal, on ncursesw.
std::unique_ptr<ConsoleBackend> makeTerminalBackend();

}  // namespace tablorix
