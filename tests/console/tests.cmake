tablorix_test(console/console_test.cpp)
tablorix_test(console/screen_layout_test.cpp)
