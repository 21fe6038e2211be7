target_sources(tablorix_core PRIVATE
  src/dbfiles/file_calls.cpp
  src/dbfiles/checked_open.cpp
  src/dbfiles/kept_copy.cpp
  src/dbfiles/index_journal.cpp
  src/dbfiles/record_file.cpp
  src/dbfiles/file_names.cpp
  src/dbfiles/field_table.cpp
  src/dbfiles/index_table.cpp
  src/dbfiles/index_file.cpp
  src/dbfiles/record_image.cpp
  src/dbfiles/database_open.cpp
  src/dbfiles/file_ops.cpp
  src/dbfiles/database_create.cpp
  src/dbfiles/database_check.cpp
  src/dbfiles/index_repair.cpp
)
