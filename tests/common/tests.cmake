tablorix_test(common/text_test.cpp)
