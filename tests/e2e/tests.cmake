# The built program in a real terminal: tmux panes on a private server. Each test file is one
# executable that knows where the program is.
add_library(tablorix_e2e STATIC e2e/tmux_pane.cpp)
target_compile_options(tablorix_e2e PRIVATE ${TABLORIX_WARNINGS})
target_compile_definitions(tablorix_e2e PUBLIC TABLORIX_PROGRAM="$<TARGET_FILE:tablorix>")
target_link_libraries(tablorix_e2e PUBLIC tablorix_harness GTest::gtest)

function(tablorix_e2e_test file)
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  target_compile_options(${name} PRIVATE ${TABLORIX_WARNINGS})
  target_link_libraries(${name} PRIVATE tablorix_e2e GTest::gtest_main)
  add_dependencies(${name} tablorix)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 120)
endfunction()

tablorix_e2e_test(e2e/startup_e2e_test.cpp)
tablorix_e2e_test(e2e/keys_e2e_test.cpp)
tablorix_e2e_test(e2e/editing_e2e_test.cpp)
tablorix_e2e_test(e2e/unix_tool_e2e_test.cpp)
tablorix_e2e_test(e2e/database_files_e2e_test.cpp)
