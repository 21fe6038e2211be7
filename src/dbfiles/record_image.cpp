#include "dbfiles/record_image.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void openDataFile(Program&, const Text&) { notBuilt("openDataFile"); }
void readRecord(Program&, int) { notBuilt("readRecord"); }
void writeRecord(Program&, int, const Text&) { notBuilt("writeRecord"); }
void writeDeletedRecord(Program&, int) { notBuilt("writeDeletedRecord"); }
void splitRecord(Program&) { notBuilt("splitRecord"); }
Text joinFields(const Program&) { notBuilt("joinFields"); }

}  // namespace tablorix
