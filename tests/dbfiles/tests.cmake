tablorix_test(dbfiles/field_table_test.cpp)
