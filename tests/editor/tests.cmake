tablorix_test(editor/field_editor_test.cpp)
