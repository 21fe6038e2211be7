target_sources(tablorix_core PRIVATE
  src/console/console.cpp
  src/console/scripted_backend.cpp
  src/console/screen_layout.cpp
  src/console/help_screen.cpp
  src/console/prompts.cpp
  src/console/terminal_backend.cpp
  src/console/key_decoder.cpp
  src/console/terminal_colours.cpp
  src/console/terminal_signals.cpp
  src/console/terminal_rescue.cpp
  src/console/terminal_capabilities.cpp
  src/console/terminal_modes.cpp
  src/console/terminal_output.cpp
)
