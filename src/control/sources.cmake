target_sources(tablorix_core PRIVATE
  src/control/browse_cycle.cpp
  src/control/error_report.cpp
  src/control/database_selection.cpp
  src/control/load_report.cpp
  src/control/end_menu.cpp
)
