#pragma once
#include <memory>

#include "common/code_page.h"
#include "console/backend.h"

namespace tablorix {

// The real terminal, of the type TERM names: its capabilities from terminfo, its output written
// from the cells, which show as the glyphs of the code page; typed characters are stored as its
// bytes. Nothing when terminfo does not know the type or the terminal cannot address the cursor.
std::unique_ptr<ConsoleBackend> makeTerminalBackend(const CodePage& codePage = defaultCodePage());

}  // namespace tablorix
