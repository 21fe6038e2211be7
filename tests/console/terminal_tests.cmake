tablorix_test(console/cp437_test.cpp)
tablorix_test(console/key_decoder_test.cpp)
tablorix_test(console/terminal_colours_test.cpp)
tablorix_test(console/terminal_backend_test.cpp)
