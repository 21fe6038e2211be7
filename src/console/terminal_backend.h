#pragma once
#include <memory>

#include "console/backend.h"

namespace tablorix {

// The real terminal: its capabilities from terminfo, its output written from the cells.
std::unique_ptr<ConsoleBackend> makeTerminalBackend();

}  // namespace tablorix
