target_sources(tablorix_core PRIVATE
  src/editor/field_editor.cpp
  src/editor/key_dispatch.cpp
)
