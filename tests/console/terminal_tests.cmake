tablorix_test(console/key_decoder_test.cpp)
tablorix_test(console/terminal_colours_test.cpp)
tablorix_test(console/terminal_output_test.cpp)

# Tests that need a pseudo-terminal carry the label terminal: `ctest -LE terminal` leaves them out.
add_executable(terminal_backend_test console/terminal_backend_test.cpp)
target_compile_options(terminal_backend_test PRIVATE ${TABLORIX_WARNINGS})
target_link_libraries(terminal_backend_test PRIVATE tablorix_harness GTest::gtest_main)
gtest_discover_tests(terminal_backend_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS terminal)
