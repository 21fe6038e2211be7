tablorix_test(control/database_selection_test.cpp)
tablorix_test(control/end_menu_test.cpp)
tablorix_test(control/browse_cycle_test.cpp)
