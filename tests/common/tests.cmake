tablorix_test(common/text_test.cpp)
tablorix_test(common/code_page_test.cpp)
tablorix_test(common/utf8_test.cpp)
