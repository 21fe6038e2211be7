#include "dbfiles/file_names.h"

#include <stdexcept>

namespace tablorix {

std::string resolveDatabaseFile(const std::string& path) { return path; }

}  // namespace tablorix
