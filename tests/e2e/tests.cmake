# The built program in a real terminal: tmux panes on a private server. Each test file is one
# executable that knows where the program is. They need tmux and pseudo-terminals: besides e2e
# they carry the label terminal, so that `ctest -LE terminal` leaves them out.
add_library(tablorix_e2e STATIC e2e/tmux_pane.cpp)
target_compile_options(tablorix_e2e PRIVATE ${TABLORIX_WARNINGS})
target_compile_definitions(tablorix_e2e PUBLIC TABLORIX_PROGRAM="$<TARGET_FILE:tablorix>")
target_link_libraries(tablorix_e2e PUBLIC tablorix_harness GTest::gtest)

set(TABLORIX_E2E_TEST_FILES "")
function(tablorix_e2e_test file)
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  target_compile_options(${name} PRIVATE ${TABLORIX_WARNINGS})
  target_link_libraries(${name} PRIVATE tablorix_e2e GTest::gtest_main)
  add_dependencies(${name} tablorix)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 120)
  set(TABLORIX_E2E_TEST_FILES ${TABLORIX_E2E_TEST_FILES} "${CMAKE_CURRENT_BINARY_DIR}/${name}[1]_tests.cmake" PARENT_SCOPE)
endfunction()

tablorix_e2e_test(e2e/startup_e2e_test.cpp)
tablorix_e2e_test(e2e/keys_e2e_test.cpp)
tablorix_e2e_test(e2e/editing_e2e_test.cpp)
tablorix_e2e_test(e2e/unix_tool_e2e_test.cpp)
tablorix_e2e_test(e2e/terminal_e2e_test.cpp)
tablorix_e2e_test(e2e/commands_e2e_test.cpp)
tablorix_e2e_test(e2e/database_files_e2e_test.cpp)

# gtest_discover_tests gives a property one value only: ctest reads this after the discovered
# tests and gives each of them both labels.
set(label_script "${CMAKE_CURRENT_BINARY_DIR}/e2e_terminal_label.cmake")
file(WRITE "${label_script}" "foreach(file ${TABLORIX_E2E_TEST_FILES})
  if(EXISTS \"\${file}\")
    file(STRINGS \"\${file}\" lines REGEX \"^add_test\\\\(\")
    foreach(line IN LISTS lines)
      if(line MATCHES \"^add_test\\\\(\\\\[=*\\\\[([^]]*)\\\\]=*\\\\]\")
        set_tests_properties(\"\${CMAKE_MATCH_1}\" PROPERTIES LABELS \"e2e;terminal\")
      endif()
    endforeach()
  endif()
endforeach()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
