target_sources(tablorix_core PRIVATE
  src/dbfiles/record_file.cpp
  src/dbfiles/file_names.cpp
  src/dbfiles/field_table.cpp
  src/dbfiles/index_table.cpp
  src/dbfiles/record_image.cpp
)
