target_sources(tablorix_core PRIVATE
  src/editor/cursor_moves.cpp
  src/editor/editing.cpp
  src/editor/field_editor.cpp
  src/editor/key_dispatch.cpp
)
