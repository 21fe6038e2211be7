tablorix_test(console/console_test.cpp)
tablorix_test(console/screen_layout_test.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/terminal_tests.cmake)
