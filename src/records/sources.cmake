target_sources(tablorix_core PRIVATE
  src/records/browse_screen.cpp
  src/records/navigation.cpp
  src/records/record_display.cpp
  src/records/adding.cpp
  src/records/find.cpp
  src/records/deleting.cpp
)
