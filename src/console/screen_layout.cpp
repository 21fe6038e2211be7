#include "console/screen_layout.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void clearRow(Program&, int) { notBuilt("clearRow"); }
void clearRowsFrom2(Program&) { notBuilt("x"); }
void drawRecordRow(Program&, int, int) { notBuilt("x"); }
void drawTitleRow(Program&, const Text&) { notBuilt("x"); }
void drawKeyBar(Program&) { notBuilt("x"); }
void drawFieldRows(Program&) { notBuilt("x"); }
void drawBrowseFrame(Program&) { notBuilt("x"); }
void drawKeysMessage(Program&) { notBuilt("x"); }

}  // namespace tablorix
