target_sources(tablorix_core PRIVATE
  src/control/browse_cycle.cpp
  src/control/command_line.cpp
  src/control/common_options.cpp
  src/control/database_load.cpp
  src/control/database_selection.cpp
  src/control/activities.cpp
  src/control/editor_commands.cpp
  src/control/end_menu.cpp
  src/control/error_report.cpp
  src/control/load_report.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/commands/sources.cmake)
