#include "editor/field_editor.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
EditorOutcome runEditor(Program&, EditorMode) { notBuilt("runEditor"); }

}  // namespace tablorix
