tablorix_test(editor/field_editor_test.cpp)
tablorix_test(editor/key_dispatch_test.cpp)
