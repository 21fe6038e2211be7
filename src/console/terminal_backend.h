#pragma once
#include <memory>

#include "common/code_page.h"
#include "console/backend.h"

namespace tablorix {

// The real terminal: its capabilities from terminfo, its output written from the cells, which
// show as the glyphs of the code page; typed characters are stored as its bytes.
std::unique_ptr<ConsoleBackend> makeTerminalBackend(const CodePage& codePage = defaultCodePage());

}  // namespace tablorix
