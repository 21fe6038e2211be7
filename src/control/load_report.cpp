#include "control/load_report.h"
#include <string>
#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void reportHeaderLoading(Program&) { notBuilt("x"); }
void reportHeaderCounts(Program&, int, int, int) { notBuilt("x"); }
void reportIndexLoading(Program&) { notBuilt("x"); }
void reportIndexProgress(Program&, int) { notBuilt("x"); }
void reportIndexEnd(Program&) { notBuilt("x"); }
void reportRecordCount(Program&, int) { notBuilt("x"); }
void reportFatal(Program&, const Text&) { notBuilt("x"); }

}  // namespace tablorix
